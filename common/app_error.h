#pragma once

#include <stdexcept>
#include <string>

// The system's one exception class. Its message is the exact text the user
// sees, such as "Cannot create file C:\data\run1.log".
class AppError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
