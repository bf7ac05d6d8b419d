#pragma once
// Which running simulator owns a link path: the one that holds an flock on the claim file
// beside it (transport/SimulatorClaim: "<link>.lock"). The lock ends with its process however
// that ends (a kill -9 too), so a claim never outlives its simulator. The lock file is removed
// on a clean release only when this claim created it and it is still that file: one that was
// there before (a user's own, or one a killed simulator left) stays as it was.
#include "platform/NotedPath.h"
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
    // The lock file, made by us when `created`; false with errno set when it cannot be had.
    bool OpenLockFile(bool& created);

    UniqueFd lock_;
    std::string lockPath_;
    NotedPath created_;
    std::string error_;
};
