#pragma once

// Makes a screen reader meet Romwick's windows as windows (the AT-SPI role
// "frame") named by their titles, rather than as plain client areas, the check
// light as a picture named by its verdict and the boot logo as a picture named by
// whether it is right. Call once, before the first window is shown.
void InstallAccessibleRoles();
