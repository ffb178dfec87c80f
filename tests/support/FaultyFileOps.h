// A fault seam over the real file operations: the Nth call of an operation fails with a chosen error, or a
// copy is cut after a number of bytes, so that the tests can check what a failure leaves behind.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace fopa::test {

class FaultyFileOps final : public platform::FileOps {
public:
    enum class Op {
        CreateDir,
        RemoveDir,
        DeleteFile,
        CopyFile,
        MoveFile,
        CopyToTemporary,
        RenameOver,
        RemoveTemporary
    };

    explicit FaultyFileOps(platform::FileOps& inner = platform::systemFileOps()) : inner_(inner) {}

    // The nth call (1 = the first) of `op` fails with `error` and does nothing.
    FaultyFileOps& fail(Op op, int nth, platform::OsError error);
    // The nth call of a copying operation (CopyFile, CopyToTemporary) runs, but is aborted with `error` at
    // its first progress report of at least `bytes`, as a full disk or a read error would stop it.
    FaultyFileOps& failAfter(Op op, int nth, std::uint64_t bytes, platform::OsError error);

    int calls(Op op) const;
    // The temporary files CopyToTemporary made, in call order.
    const std::vector<std::string>& temporaries() const { return temporaries_; }

    bool DirectoryExists(const std::string& path) override { return inner_.DirectoryExists(path); }
    platform::OsError CreateDir(const std::string& path) override;
    platform::OsError RemoveDir(const std::string& path) override;
    platform::OsError RemoveEmptyChild(const platform::Directory& parent, const std::string& name,
                                       const std::string& path) override;
    platform::OsError DeleteFile(const std::string& path) override;
    bool FileIsReadOnly(const std::string& path) override { return inner_.FileIsReadOnly(path); }
    platform::OsError CopyFile(const std::string& source, const std::string& target,
                               const platform::CopyProgress& progress) override;
    platform::OsError MoveFile(const std::string& source, const std::string& target) override;
    platform::OsError CopyToTemporary(const std::string& source, const std::string& target,
                                      const platform::CopyProgress& progress,
                                      std::string& temporary) override;
    platform::OsError RenameOver(const std::string& from, const std::string& target) override;
    platform::OsError RemoveTemporary(const std::string& temporary) override;

private:
    struct Fault {
        platform::OsError error = platform::kOk;
        bool afterBytes = false;
        std::uint64_t bytes = 0;
    };
    // Counts the call; the fault planned for it, if any.
    const Fault* next(Op op);
    // The progress routine that cuts the copy for a byte fault.
    static platform::CopyProgress cutting(const platform::CopyProgress& progress, const Fault& fault);

    platform::FileOps& inner_;
    std::map<std::pair<Op, int>, Fault> faults_;
    std::map<Op, int> calls_;
    std::vector<std::string> temporaries_;
};

}  // namespace fopa::test
