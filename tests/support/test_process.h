#pragma once

/// A test that crashes or aborts ends with its message on standard error and a failing exit code. On
/// Windows the C library and the system would otherwise show a modal box first, which under CTest
/// nobody closes.
void failWithoutDialogs();
