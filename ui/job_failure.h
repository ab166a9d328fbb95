#pragma once

// Why a background job ended without a result: it threw instead of returning one. Qt-free, so the
// sentence for it lives with the other error sentences.

namespace ui {

struct JobFailure {
    enum class Kind {
        OutOfMemory, ///< the system had too little memory for the job
        Unexpected,  ///< anything else the job threw
    };
    Kind kind = Kind::Unexpected;
};

} // namespace ui
