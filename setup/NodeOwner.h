#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "io/System.h"
#include "setup/CheckReport.h"

// Whom the set-up check and --add act and test for, and what root's own
// node refuses.

namespace kestran {

/// Whom the findings test access for: always the user the program acts as,
/// which, where root started it in a directory of another user's, is that
/// user, as whom the host runs kestran there.
struct CheckedUser {
    std::int64_t user = -1;  ///< -1 where it is the user running the check
    std::string name;        ///< what the findings call the user: "this user", "user bbs"
};

/// A user as the findings name one: "user bbs (1000)", or by number
/// where the system knows no name.
std::string userLabel(std::int64_t user);

/// Why root could not act as the owner of the node directory, for a
/// program that then does nothing there.
std::string nodeOwnerFailure();

/// As root, why no run follows path: the step on the way that another user
/// may change; empty where there is none, and for any other user.
std::string changeableProblem(const std::string& path);

/// Names whom access is tested for, as actAsNodeOwner chose (acting), and,
/// for root, says so in a note that names the owners of the directory and
/// of the drop file (at path, when known); a problem where the directory is
/// root's and the drop file another user's, whose runs cannot use the node.
CheckedUser checkedUser(CheckReport& report, const std::optional<std::string>& dropFilePath, sys::NodeUser acting);

}  // namespace kestran
