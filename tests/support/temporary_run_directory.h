#pragma once

#include "environment_guard.h"
#include "temporary_directory.h"

/// A fresh temporary directory that is the program's run directory (VARROW_RUN_DIR) while it lives.
class TemporaryRunDirectory : public TemporaryDirectory {
private:
    EnvironmentGuard m_runDirectory{"VARROW_RUN_DIR", path().string()};
};
