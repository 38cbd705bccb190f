#pragma once

#include <functional>
#include <string>
#include <vector>

// A cart to check, or a folder on the way that could not be read, with its message.
struct FoundCart {
    std::string path;
    std::string error;
};

// Gives each path as a cart, or, for a folder, the carts under it (by name, each
// folder's files in place), to found as it goes; links to folders inside are
// not followed.
void FindCarts(const std::vector<std::string>& paths, const std::function<void(FoundCart)>& found);
