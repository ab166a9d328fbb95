#pragma once

#include <functional>

/// Tests run as root in CI, and root writes into read-only directories. Dropping the capabilities that
/// override file permissions (before any thread starts, so every thread and every program started by a test
/// inherits it) makes the read-only cases behave as they would for a shop operator's own account.
void dropFileAccessOverride();

/// Runs `check` as the tests run and, where they run as root, once more with root's override back on this
/// thread: for what the program must refuse whoever runs it, root included. Programs started meanwhile
/// never get the override.
void asUserAndAsRoot(const std::function<void()>& check);
