#pragma once
// Exceptions of the general class library. They carry no data: the type says
// what failed.

#include <exception>

class GExNoMemory : public std::exception {
public:
    const char* what() const noexcept override { return "GExNoMemory"; }
};

// Thrown by the file stream constructors when the file cannot be opened or created.
class GExFileStreamError : public std::exception {
public:
    const char* what() const noexcept override { return "GExFileStreamError"; }
};
