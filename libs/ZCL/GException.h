#pragma once
// Exceptions of the general class library. They carry no data: the type says
// what failed.

#include <exception>

class GExNoMemory : public std::exception {
public:
    const char* what() const noexcept override { return "GExNoMemory"; }
};
