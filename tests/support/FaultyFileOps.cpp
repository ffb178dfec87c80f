#include "tests/support/FaultyFileOps.h"

namespace fopa::test {

using platform::CopyProgress;
using platform::kOk;
using platform::OsError;

FaultyFileOps& FaultyFileOps::fail(Op op, int nth, OsError error) {
    faults_[{op, nth}] = {error, false, 0};
    return *this;
}

FaultyFileOps& FaultyFileOps::failAfter(Op op, int nth, std::uint64_t bytes, OsError error) {
    faults_[{op, nth}] = {error, true, bytes};
    return *this;
}

int FaultyFileOps::calls(Op op) const {
    const auto it = calls_.find(op);
    return it == calls_.end() ? 0 : it->second;
}

const FaultyFileOps::Fault* FaultyFileOps::next(Op op) {
    const auto it = faults_.find({op, ++calls_[op]});
    return it == faults_.end() ? nullptr : &it->second;
}

CopyProgress FaultyFileOps::cutting(const CopyProgress& progress, const Fault& fault) {
    return [progress, fault](std::uint64_t bytes) {
        if (progress)
            if (const OsError stop = progress(bytes); stop != kOk) return stop;
        return bytes >= fault.bytes ? fault.error : kOk;
    };
}

OsError FaultyFileOps::CreateDir(const std::string& path) {
    if (const Fault* fault = next(Op::CreateDir)) return fault->error;
    return inner_.CreateDir(path);
}

OsError FaultyFileOps::RemoveDir(const std::string& path) {
    if (const Fault* fault = next(Op::RemoveDir)) return fault->error;
    return inner_.RemoveDir(path);
}

// The removal walk's way of removing a directory counts as RemoveDir.
OsError FaultyFileOps::RemoveEmptyChild(const platform::Directory& parent, const std::string& name,
                                        const std::string& path) {
    if (const Fault* fault = next(Op::RemoveDir)) return fault->error;
    return inner_.RemoveEmptyChild(parent, name, path);
}

OsError FaultyFileOps::DeleteFile(const std::string& path) {
    if (const Fault* fault = next(Op::DeleteFile)) return fault->error;
    return inner_.DeleteFile(path);
}

OsError FaultyFileOps::CopyFile(const std::string& source, const std::string& target,
                                const CopyProgress& progress) {
    const Fault* fault = next(Op::CopyFile);
    if (fault && !fault->afterBytes) return fault->error;
    return inner_.CopyFile(source, target, fault ? cutting(progress, *fault) : progress);
}

OsError FaultyFileOps::MoveFile(const std::string& source, const std::string& target) {
    if (const Fault* fault = next(Op::MoveFile)) return fault->error;
    return inner_.MoveFile(source, target);
}

OsError FaultyFileOps::CopyToTemporary(const std::string& source, const std::string& target,
                                       const CopyProgress& progress, std::string& temporary) {
    const Fault* fault = next(Op::CopyToTemporary);
    if (fault && !fault->afterBytes) return fault->error;
    const OsError error =
        inner_.CopyToTemporary(source, target, fault ? cutting(progress, *fault) : progress, temporary);
    if (error == kOk) temporaries_.push_back(temporary);
    return error;
}

OsError FaultyFileOps::RenameOver(const std::string& from, const std::string& target) {
    if (const Fault* fault = next(Op::RenameOver)) return fault->error;
    return inner_.RenameOver(from, target);
}

OsError FaultyFileOps::RemoveTemporary(const std::string& temporary) {
    if (const Fault* fault = next(Op::RemoveTemporary)) return fault->error;
    return inner_.RemoveTemporary(temporary);
}

}  // namespace fopa::test
