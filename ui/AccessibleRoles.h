#pragma once

// Makes a screen reader meet Romwick's two windows as windows (the AT-SPI role
// "frame") named by their titles, rather than as plain client areas, and the
// check light as a picture named by its verdict. Call once, before the first
// window is shown.
void InstallAccessibleRoles();
