#pragma once
// The link to the maker's outside bridge component, made last of the core's
// services. The program does not start when it reports that it could not
// attach.

class Bridge {
public:
    // ok tells whether the component is attached.
    explicit Bridge(bool& ok);
    virtual ~Bridge() = default;
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;
};
