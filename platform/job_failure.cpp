/*
 * Words a failed job's end for the user: the task's name, then the reason given by the failure's
 * kind.
 */
#include "platform/job_failure.h"

namespace platform {

std::string jobFailureText(const JobFailure& failure, const std::string& task) {
    switch (failure.kind) {
    case JobFailure::Kind::OutOfMemory:
        return task + "没有完成：内存不足。请关闭其他程序后再试。";
    case JobFailure::Kind::Unexpected:
        break;
    }
    return task + "没有完成：程序内部出错。";
}

} // namespace platform
