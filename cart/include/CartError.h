#pragma once

// The failures that the core raises for the user to be told of, and the
// user's stop of a load or a save.

#include <stdexcept>
#include <string>

namespace cart {

// A failure that the user is told about; what() is the text to show.
class CartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A failed file call, with the OS's error code.
class CartIoError : public CartError {
  public:
    CartIoError(int code, const std::string& message) : CartError(message), code_(code) {}
    int Code() const { return code_; }

  private:
    int code_;
};

// The user stopped a load or a save part-way: not a failure, so no box tells of
// it; the work ends as a failure at that point would, or better (see CartFiles.h).
class CartCancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "cancelled"; }
};

} // namespace cart
