// The records that cross the boundary between the host and a plug-in module: the flavours of plug-in,
// the build record a module fills so that the host can refuse a module built differently, the record of
// one announced plug-in and the record of one tool command. Vectors of the last two are filled by the
// module and destroyed by the host, which is why both sides must be built alike (see ModuleInfo).
#pragma once

#include <cstdint>

#include <wx/defs.h>
#include <wx/image.h>
#include <wx/string.h>
#include <wx/version.h>

namespace Korvel
{

// What a plug-in is, and so which factory export makes its objects.
enum PluginFlavor : int32_t
{
    FLAVOR_DATATYPE = 0,  // a document (IDocument) and usually a renderer (IRenderer)
    FLAVOR_IMPORTER = 1,  // an importer (IImporter)
    FLAVOR_EXPORTER = 2,  // an exporter (IExporter)
    FLAVOR_EXTENSION = 3, // an extension object (IExtension) and tool commands
};

// Interface versions the host requires of each flavour; a module announces the version it was written for.
constexpr uint16_t DATATYPE_INTERFACE_VERSION = 10;
constexpr uint16_t IMPORTER_INTERFACE_VERSION = 8;
constexpr uint16_t EXPORTER_INTERFACE_VERSION = 8;
constexpr uint16_t EXTENSION_INTERFACE_VERSION = 8;

// The build record. Strings, vectors, images and windows are made on one side of the boundary and
// destroyed on the other, so host and module must agree on the compiler, the standard library and its
// ABI, the build mode and the wxWidgets build. FillModuleInfo writes the values of the binary that runs
// it; the host compares the fields marked "compared" (in that order) and ignores the others.
struct ModuleInfo
{
    uint32_t mCompilerVersion = 0; // compared 1st
    uint32_t mStdLibVersion = 0;   // compared 2nd; see StdLibVersionAccepted
    bool mSharedRuntime = false;   // compared 4th: the shared C++ runtime
    bool mBuildFlag1 = false;
    bool mDebugBuild = false; // compared 3rd
    bool mBuildFlag2 = false;
    bool mBuildFlag3 = false;
    uint16_t mBuildValue = 0;
    bool mBuildFlag4 = false;
    bool mBuildFlag5 = false;
    bool mBuildFlag6 = false;
    bool mBuildFlag7 = false;
    bool mBuildFlag8 = false;
    uint16_t mWxMajorVersion = 0; // compared 5th, with the minor version
    uint16_t mWxMinorVersion = 0;
    uint16_t mWxReleaseNumber = 0;
    bool mWxUsesStl = false; // compared 6th: wxWidgets built with standard containers
    uint8_t mReserved[24] = {};
};

// The compiler: GCC as major * 100 + minor (1202 for 12.2); clang the same plus 100000, so that the two
// never compare equal.
constexpr uint32_t ThisCompilerVersion()
{
#if defined(__clang__)
    return 100000u + __clang_major__ * 100u + __clang_minor__;
#elif defined(__GNUC__)
    return __GNUC__ * 100u + __GNUC_MINOR__;
#else
    return 0;
#endif
}

// The C++ standard library: libstdc++ as its release * 10 plus 1 for the C++11 string ABI (121 for
// GCC 12); libc++ as 1000000 plus its version. Containers and strings cross the boundary, so the ABI
// flag is part of the value.
constexpr uint32_t ThisStdLibVersion()
{
#if defined(_LIBCPP_VERSION)
    return 1000000u + _LIBCPP_VERSION;
#elif defined(_GLIBCXX_RELEASE)
    return _GLIBCXX_RELEASE * 10u + (_GLIBCXX_USE_CXX11_ABI ? 1u : 0u);
#else
    return 0;
#endif
}

// libstdc++ keeps backward compatibility: a module built against one of the two releases before the
// host's, with the same string ABI, runs against the host's library.
constexpr bool StdLibVersionAccepted(uint32_t module, uint32_t host)
{
    return module == host || (host < 1000000u && (module + 10u == host || module + 20u == host));
}

// A debug build: assertions on, or the checked containers of libstdc++, whose layout differs.
constexpr bool ThisIsDebugBuild()
{
#if !defined(NDEBUG) || defined(_GLIBCXX_DEBUG)
    return true;
#else
    return false;
#endif
}

// Fills the record with the values of the binary that calls it: the host for its own side, a module in
// its GetModuleInfo export. Inline, so that each binary compiles its own copy.
inline void FillModuleInfo(ModuleInfo& info)
{
    info = ModuleInfo();
    info.mCompilerVersion = ThisCompilerVersion();
    info.mStdLibVersion = ThisStdLibVersion();
    // Every binary of the program links the shared libstdc++ and libc.
    info.mSharedRuntime = true;
    info.mBuildFlag1 = true;
    info.mDebugBuild = ThisIsDebugBuild();
    info.mBuildFlag2 = true;
    info.mBuildFlag4 = true;
    info.mBuildFlag5 = true;
    info.mBuildFlag7 = true;
    info.mWxMajorVersion = wxMAJOR_VERSION;
    info.mWxMinorVersion = wxMINOR_VERSION;
    info.mWxReleaseNumber = wxRELEASE_NUMBER;
    info.mWxUsesStl = (wxUSE_STL != 0) || (wxUSE_STD_CONTAINERS != 0);
}

// One plug-in a module announces through QueryPlugins. A type id is a name, "|" and an upper-case GUID
// ("RTF|1B1E8529-0049-8D23-99EB-DAFFC20225D4"); type ids are compared exactly (ordinal, case-sensitive).
// The id of a data type is stored in its items and keys its settings, so it never changes.
struct PluginInfo
{
    uint16_t mInterfaceVersion = 0;
    wxString mTypeId;
    wxString mDisplayName; // already translated by the module
    PluginFlavor mFlavor = FLAVOR_DATATYPE;
};

// Orders plug-in records by type id, ordinal and case-sensitive.
struct PluginInfoOrder
{
    bool operator()(const PluginInfo& a, const PluginInfo& b) const
    {
        return a.mTypeId.compare(b.mTypeId) < 0;
    }
};

// Kinds of tool command; only the first is offered (in the Tools menu), others are registered only.
enum ExtensionCommandKind : int32_t
{
    COMMAND_KIND_TOOLS_MENU = 0,
};

// One tool command of an extension plug-in, announced through QueryExtensionCommands.
struct ExtensionCommand
{
    uint32_t mCommandId = 0;   // handed back to IExtension::ExecExtensionCommand
    wxString mExtensionTypeId; // the extension object that executes it
    wxString mTitle;           // its menu entry
    int32_t mKind = COMMAND_KIND_TOOLS_MENU;
    wxImage mIcon;
};

} // namespace Korvel
