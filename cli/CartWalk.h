#pragma once

#include <string>
#include <vector>

// A cart to check, or a folder on the way that could not be read, with its message.
struct FoundCart {
    std::string path;
    std::string error;
};

// Each path as a cart, or, for a folder, the carts under it (by name, each
// folder's files in place); links to folders inside are not followed.
std::vector<FoundCart> FindCarts(const std::vector<std::string>& paths);
