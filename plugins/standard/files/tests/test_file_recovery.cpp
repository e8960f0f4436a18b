// Recovery marks across processes: a mark held by a running copy of the program (this one or another)
// is neither offered nor removed; the mark of a copy whose run was killed is offered once and removed;
// broken marks are kept or dropped as the scan can tell. And the private folder of opened copies with
// the choice of a copy's name in it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "file_recovery.h"
#include "file_recovery_env.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// lstat does not follow links, so a link whose target is gone still counts as existing.
bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Supplies one copy on disk, named number, dot, file name as the opened copies are. A mark on it
// has two halves, which the helpers look up separately: a lock file beside the copy and a value in
// the settings store that holds its path.
class RecoveryLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The non-ASCII letter takes the name through the conversions between UTF-8 and wide text,
        // both in the path and in the value name.
        mCopy = mEnv.mDir.File("0.report ä.pdf");
        std::ofstream(mCopy) << "edited outside";
    }

    std::wstring Copy() const { return Utf8ToWide(mCopy); }
    std::string LockFile() const { return mCopy + ".lock"; }
    bool HasValue() { return mEnv.Store().HasValue(RecoveryEnv::ValueOf(L"0.report ä.pdf")); }

    RecoveryEnv mEnv;
    std::string mCopy;
};

} // namespace

TEST_F(RecoveryLockTest, LockWritesBothHalvesAndReleaseRemovesThemButNotTheCopy)
{
    CRecoveryLock lock(nullptr);
    lock.Lock(Copy());
    EXPECT_TRUE(lock.IsHolding());
    EXPECT_EQ(lock.Path(), Copy());
    EXPECT_TRUE(Exists(LockFile()));
    std::wstring stored;
    ASSERT_EQ(mEnv.Store().ReadText(RecoveryEnv::ValueOf(L"0.report ä.pdf"), stored), REG_FOUND);
    EXPECT_EQ(stored, Copy());

    lock.Release();
    EXPECT_FALSE(lock.IsHolding());
    EXPECT_TRUE(lock.Path().empty());
    EXPECT_FALSE(Exists(LockFile()));
    EXPECT_FALSE(HasValue());
    // Removing the last value takes the group with it, so no empty list stays behind.
    EXPECT_FALSE(mEnv.Store().HasGroup(kRecoveryGroup));
    EXPECT_TRUE(Exists(mCopy));
}

TEST_F(RecoveryLockTest, DestroyingAHoldingLockReleasesIt)
{
    {
        // The inner scope ends the lock's life without a call to Release, leaving the clean-up to
        // the destructor.
        CRecoveryLock lock(nullptr);
        lock.Lock(Copy());
    }
    EXPECT_FALSE(Exists(LockFile()));
    EXPECT_FALSE(HasValue());
    EXPECT_TRUE(CRecoveryLock::GetAbandonedFiles().empty());
}

TEST_F(RecoveryLockTest, AnExistingLockFileLeavesTheCopyUnmarked)
{
    // Nobody holds this file; its mere presence is enough to refuse the mark. Lock reports that
    // through IsHolding alone, so a caller has to ask afterwards.
    std::ofstream(LockFile()) << "";
    CRecoveryLock lock(nullptr);
    lock.Lock(Copy());
    EXPECT_FALSE(lock.IsHolding());
    EXPECT_FALSE(HasValue());
    lock.Release(); // "lock file not opened": nothing happens
    // Release must not delete a lock file that this object did not create, since it may belong to
    // another page.
    EXPECT_TRUE(Exists(LockFile()));
}

TEST_F(RecoveryLockTest, TwoPagesOfOneRunCannotBothMarkOneCopy)
{
    CRecoveryLock first(nullptr);
    first.Lock(Copy());
    // Both objects live in one process, so the exclusion has to work between two locks of the same
    // run and not just between processes.
    CRecoveryLock second(nullptr);
    second.Lock(Copy());
    EXPECT_TRUE(first.IsHolding());
    EXPECT_FALSE(second.IsHolding());
}

TEST_F(RecoveryLockTest, LockingAgainGivesUpTheEarlierMarkForTheNextStart)
{
    const std::string other = mEnv.mDir.File("1.notes.txt");
    std::ofstream(other) << "second copy";
    {
        CRecoveryLock lock(nullptr);
        lock.Lock(Copy());
        // Locking a second path lets go of the first without removing its lock file or its value.
        // That differs from Release, which removes both.
        lock.Lock(Utf8ToWide(other));
        EXPECT_EQ(lock.Path(), Utf8ToWide(other));
        EXPECT_TRUE(Exists(LockFile()));
        EXPECT_TRUE(HasValue());
        // The given-up mark is no longer held: a scan now would take it for abandoned.
    }
    // The second mark went with the lock; the first is left to the next start.
    EXPECT_FALSE(Exists(other + ".lock"));
    // The scan finds the first copy's two halves with no holder, offers the copy and drops its
    // value.
    EXPECT_EQ(CRecoveryLock::GetAbandonedFiles(), std::vector<std::wstring>{Copy()});
    EXPECT_FALSE(HasValue());
}

TEST_F(RecoveryLockTest, LockingTheSamePathAgainEndsWithNoMarkHeldAndTheValueLeft)
{
    CRecoveryLock lock(nullptr);
    lock.Lock(Copy());
    // The second call first gives up the mark it holds, which leaves the lock file in place, and
    // then meets that very file as an existing one. The object ends up holding nothing, while both
    // halves stay on disk.
    lock.Lock(Copy());
    EXPECT_FALSE(lock.IsHolding());
    EXPECT_TRUE(Exists(LockFile()));
    EXPECT_TRUE(HasValue());
}

namespace
{

// The state a mark is in when the scan runs, from a live holder to marks with one part missing or
// unusable.
enum class Setup
{
    HeldInThisProcess,
    HeldByRunningChild,
    LeftByKilledChild,
    LockFileMissing,
    EmptyPath,
    CopyGone,
};

// Value and lock file are expected separately, because a broken mark can have one half without the
// other: with no lock file the value stays, and lockFileKept is false since there was none to
// begin with.
struct ScanCase
{
    const char* name;
    Setup setup;
    bool offered;
    bool valueKept;
    bool lockFileKept;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in Test a second time.
class RecoveryScanTest : public RecoveryLockTest, public ::testing::WithParamInterface<ScanCase>
{
};

} // namespace

TEST_P(RecoveryScanTest, OnlyAnAbandonedReadableCopyIsOfferedAndItsMarkGoes)
{
    const ScanCase& c = GetParam();
    // Declared outside the switch so that the holder, in this process or in the child, is still
    // alive when the scan runs.
    std::unique_ptr<CRecoveryLock> held;
    std::unique_ptr<MarkingChild> child;
    switch (c.setup)
    {
    case Setup::HeldInThisProcess:
        held = std::make_unique<CRecoveryLock>(nullptr);
        held->Lock(Copy());
        ASSERT_TRUE(held->IsHolding());
        break;
    case Setup::HeldByRunningChild:
    case Setup::LeftByKilledChild:
    case Setup::CopyGone:
        child = std::make_unique<MarkingChild>(Copy());
        ASSERT_TRUE(child->Marked());
        // Killing the child gives it no chance to release, so both halves of its mark stay behind
        // without a holder. The copy may be deleted only after that, as the child needs it for
        // marking.
        if (c.setup != Setup::HeldByRunningChild)
            child->Kill();
        if (c.setup == Setup::CopyGone)
        {
            ASSERT_EQ(unlink(mCopy.c_str()), 0);
        }
        break;
    case Setup::LockFileMissing:
        // Written straight to the store, since going through a CRecoveryLock would create the lock
        // file too.
        ASSERT_TRUE(mEnv.Store().WriteText(RecoveryEnv::ValueOf(L"0.report ä.pdf"), Copy()));
        break;
    case Setup::EmptyPath:
        ASSERT_TRUE(mEnv.Store().WriteText(RecoveryEnv::ValueOf(L"0.report ä.pdf"), L""));
        // With the lock file present, the empty path is the one thing wrong with this mark.
        std::ofstream(LockFile()) << "";
        break;
    }

    const std::vector<std::wstring> offered = CRecoveryLock::GetAbandonedFiles();
    EXPECT_EQ(offered.size(), c.offered ? 1u : 0u);
    // A failed EXPECT does not end the test, so the element is read only if there is one.
    if (c.offered && !offered.empty())
    {
        EXPECT_EQ(offered[0], Copy());
    }
    EXPECT_EQ(HasValue(), c.valueKept);
    EXPECT_EQ(Exists(LockFile()), c.lockFileKept);
    // A mark is offered once: the next scan finds nothing new.
    EXPECT_TRUE(CRecoveryLock::GetAbandonedFiles().empty());
    // The copy itself is never touched by the scan.
    EXPECT_EQ(Exists(mCopy), c.setup != Setup::CopyGone);
}

// Offering and removal are separate outcomes. A killed run's copy is offered and both halves go;
// with the copy gone both halves go as well, but nothing is offered. Marks with a holder, without
// a lock file or with an empty path keep their value.
INSTANTIATE_TEST_SUITE_P(
    Marks, RecoveryScanTest,
    ::testing::Values(ScanCase{"held here", Setup::HeldInThisProcess, false, true, true},
                      ScanCase{"held by a running copy", Setup::HeldByRunningChild, false, true, true},
                      ScanCase{"left by a killed run", Setup::LeftByKilledChild, true, false, false},
                      ScanCase{"no lock file", Setup::LockFileMissing, false, true, false},
                      ScanCase{"empty path", Setup::EmptyPath, false, true, true},
                      ScanCase{"copy gone", Setup::CopyGone, false, false, false}));

TEST(RecoveryScan, NoListAtAllOffersNothing)
{
    RecoveryEnv env;
    EXPECT_TRUE(CRecoveryLock::GetAbandonedFiles().empty());
    // Scanning must not create the missing list as a side effect.
    EXPECT_TRUE(env.Store().IsEmpty());
}

namespace
{

class OpenedCopiesTest : public ::testing::Test
{
protected:
    // Spelled out instead of taken from the code under test, so a change of the folder's place is
    // noticed.
    std::string Folder() const { return mEnv.mDir.File("cache/KorvelCalvanet/opened-files"); }

    RecoveryEnv mEnv;
};

} // namespace

TEST_F(OpenedCopiesTest, TheFolderIsPrivateAndAPlantedLinkOrAnOpenFolderIsRefused)
{
    // The first call creates the folder and its parent; the mode checks below cover both levels,
    // with 0777 masking out the file type bits.
    const std::wstring folder = OpenedCopiesFolder();
    ASSERT_EQ(folder, Utf8ToWide(Folder()));
    struct stat st;
    ASSERT_EQ(lstat(Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(lstat(mEnv.mDir.File("cache/KorvelCalvanet").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Asked again: the same folder.
    EXPECT_EQ(OpenedCopiesFolder(), folder);

    ASSERT_EQ(rmdir(Folder().c_str()), 0);
    // The link's target is itself a private folder with mode 0700, so the refusal can only come
    // from the link.
    ASSERT_EQ(mkdir(mEnv.mDir.File("elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(symlink(mEnv.mDir.File("elsewhere").c_str(), Folder().c_str()), 0);
    EXPECT_TRUE(OpenedCopiesFolder().empty());

    ASSERT_EQ(unlink(Folder().c_str()), 0);
    // A real folder this time, but one that others may read: it is refused with an empty path, not
    // tightened and used.
    ASSERT_EQ(mkdir(Folder().c_str(), 0755), 0);
    EXPECT_TRUE(OpenedCopiesFolder().empty());
}

namespace
{

// What already stands at the first candidate name, 0.report.pdf, when a name is chosen.
enum class Occupant
{
    StaleCopy,
    MarkedCopy,
    LinkToAFileOutside,
    Folder,
};

struct NameCase
{
    const char* name;
    Occupant first;
    // The number expected in front of the chosen name: 0 if the first name is reused, 1 if it is
    // passed over.
    int expectedN;
};

class CopyNameTest : public OpenedCopiesTest, public ::testing::WithParamInterface<NameCase>
{
};

} // namespace

TEST_P(CopyNameTest, AMarkedNameIsPassedOverAndAStaleOneReused)
{
    const std::wstring folder = OpenedCopiesFolder();
    ASSERT_FALSE(folder.empty());
    const std::string first = Folder() + "/0.report.pdf";
    const std::string outside = mEnv.mDir.File("outside.txt");
    std::ofstream(outside) << "keep me";
    switch (GetParam().first)
    {
    case Occupant::StaleCopy:
        std::ofstream(first) << "old";
        break;
    case Occupant::MarkedCopy:
        std::ofstream(first) << "another page's copy";
        // The lock file beside the copy is all that marks it here; no value is stored, so the
        // choice of a name goes by the file.
        std::ofstream(first + ".lock") << "";
        break;
    case Occupant::LinkToAFileOutside:
        // The name is reused although a link stands there, so the choice must not write through
        // it; the content of outside.txt is compared afterwards.
        ASSERT_EQ(symlink(outside.c_str(), first.c_str()), 0);
        break;
    case Occupant::Folder:
        // A folder cannot give way to a copy as a stale file can, so the next number is taken.
        ASSERT_EQ(mkdir(first.c_str(), 0700), 0);
        break;
    }
    const std::wstring chosen = ChooseOpenedCopyPath(folder, L"report.pdf");
    EXPECT_EQ(chosen, folder + L"/" + std::to_wstring(GetParam().expectedN) + L".report.pdf");
    // Whatever the name held, nothing outside the folder changed, and a marked copy stays.
    EXPECT_EQ(ReadBytes(outside), "keep me");
    if (GetParam().first == Occupant::MarkedCopy)
    {
        EXPECT_EQ(ReadBytes(first), "another page's copy");
    }
}

INSTANTIATE_TEST_SUITE_P(Occupants, CopyNameTest,
                         ::testing::Values(NameCase{"stale copy", Occupant::StaleCopy, 0},
                                           NameCase{"marked copy", Occupant::MarkedCopy, 1},
                                           NameCase{"link", Occupant::LinkToAFileOutside, 0},
                                           NameCase{"folder", Occupant::Folder, 1}));

TEST_F(OpenedCopiesTest, SixteenMarkedCopiesLeaveNoName)
{
    const std::wstring folder = OpenedCopiesFolder();
    ASSERT_FALSE(folder.empty());
    // Numbers 0 to 15 are all the candidates there are. With each one marked the result is an
    // empty path, which a caller has to handle as no name available.
    for (int n = 0; n < 16; ++n)
    {
        const std::string name = Folder() + "/" + std::to_string(n) + ".a.txt";
        // Each copy holds its own number, so an overwritten last candidate would no longer read
        // "15" below.
        std::ofstream(name) << n;
        std::ofstream(name + ".lock") << "";
    }
    EXPECT_TRUE(ChooseOpenedCopyPath(folder, L"a.txt").empty());
    EXPECT_EQ(ReadBytes(Folder() + "/15.a.txt"), "15");
}
