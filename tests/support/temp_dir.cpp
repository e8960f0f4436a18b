/*
 * Creates a uniquely named folder on construction and removes it with its contents on destruction.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "utf.h"

namespace Korvel::Testing
{

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/korvel-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkdtemp writes the final name over the X's, so it needs a writable, terminated buffer.
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    mPath = buf.data();
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(mPath, ec);
}

std::wstring TempDir::WFile(const std::string& name) const
{
    return Utf8ToWide(File(name));
}

} // namespace Korvel::Testing
