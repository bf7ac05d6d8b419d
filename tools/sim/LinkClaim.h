#pragma once
// Which running simulator owns a link path: the one that holds an flock on "<link>.lock"
// beside it. The lock ends with its process however that ends (a kill -9 too), so a claim
// never outlives its simulator; the lock file is removed on a clean release.
#include "platform/UniqueFd.h"

#include <string>

class LinkClaim {
public:
    LinkClaim() = default;
    ~LinkClaim() { Release(); }
    LinkClaim(const LinkClaim&) = delete;
    LinkClaim& operator=(const LinkClaim&) = delete;

    // Claims `linkPath` (its folder must exist). False with Error() set when another running
    // simulator holds it, or the lock file cannot be had.
    bool Take(const std::string& linkPath);
    void Release();
    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& what);

    UniqueFd lock_;
    std::string lockPath_;
    std::string error_;
};
