// The update check from the first question to the start of the setup program, without the toolkit: the
// windows, the settings and the starting of programs are reached through the interfaces below, so that
// the whole flow runs as logic in tests against a local server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "version_info.h"

// The program's own version; any other text in the version file counts as a new version.
inline constexpr const wchar_t* kUpdaterOwnVersion = L"2.9.4";

// Settings of the update check, with their defaults. The key is public: it only checks signatures.
inline constexpr const wchar_t* kProxyServerKey = L"ProxyServer";
inline constexpr const wchar_t* kVersionFileAddressKey = L"UpdateVersionFileAddress";
inline constexpr const wchar_t* kDownloadPageKey = L"UpdateDownloadPage";
inline constexpr const wchar_t* kSigningKeyKey = L"UpdateSigningKey";
// The largest setup program downloaded, in megabytes; an answer that announces or delivers more is
// refused, so that a server cannot fill the temporary folder.
inline constexpr const wchar_t* kSetupMaxMegabytesKey = L"UpdateSetupMaxMegabytes";
inline constexpr long kDefaultSetupMaxMegabytes = 1024;
inline constexpr const wchar_t* kDefaultVersionFileAddress =
    L"https://calvanet.example.org/updater/version.txt";
inline constexpr const wchar_t* kDefaultDownloadPage = L"http://calvanet.example.org/download_full";
inline constexpr const wchar_t* kDefaultSigningKey =
    L"MCowBQYDK2VwAyEAjP3yX6ob73Oh8kwk9swfnw2IdSeu9w/Mw53/7VYW9Ko=";

// The most bytes a version file or a signature may have; more is an error, not a longer read.
inline constexpr uint64_t kMaxVersionFileBytes = 64 * 1024;
inline constexpr uint64_t kMaxSignatureBytes = 1024;

// The choices offered when the server cannot be reached, by index.
enum ConnectChoice
{
    CHOICE_RETRY = 0,
    CHOICE_PROXY = 1,
    CHOICE_MANUAL = 2,
    CHOICE_CANCEL = 3,
};

class IUpdaterSettings
{
public:
    virtual ~IUpdaterSettings() = default;
    virtual std::wstring ReadText(const std::wstring& key, const std::wstring& defaultValue) = 0;
    virtual void WriteText(const std::wstring& key, const std::wstring& value) = 0;
};

class IUpdaterUi
{
public:
    virtual ~IUpdaterUi() = default;
    // The text in the user's language.
    virtual std::wstring Translate(const wchar_t* text) = 0;
    // "Do you want to check for Calvanet updates?": true for Yes.
    virtual bool AskToCheck() = 0;
    virtual void ShowStatusWindow() = 0;
    virtual void SetStatus(const std::wstring& text) = 0;
    // The connection-error choice: the index chosen, -1 when the dialog was closed otherwise.
    virtual int ChooseAfterConnectError() = 0;
    // The proxy dialog with the current value; returns the value to store (after Cancel, the current one).
    virtual std::wstring AskProxy(const std::wstring& current) = 0;
    // The offer of a new version (the whole question text): true for Yes.
    virtual bool AskToDownload(const std::wstring& question) = 0;
    virtual void BeginProgress(int64_t size) = 0;
    virtual void UpdateProgress(uint64_t received) = 0;
    virtual void EndProgress() = 0;
    virtual void CloseStatusWindow() = 0;
    virtual bool OpenAddress(const std::wstring& address) = 0;
    virtual bool StartProgram(const std::wstring& path, const std::vector<std::wstring>& args) = 0;
};

class CUpdateFlow
{
public:
    // The temporary files go into tempFolder, a private folder of this run.
    CUpdateFlow(IUpdaterUi& ui, IUpdaterSettings& settings, std::string tempFolder);

    // The whole check, as the program's start runs it: false when the program should end at once.
    bool Run();

    bool FetchVersionFile();
    bool ReadVersionFile(VersionInfo& info);
    bool DownloadSetup(const std::wstring& directAddress);
    void ConfigureProxy();

    std::string VersionFilePath() const { return mTempFolder + "/korvel_updater.tmp"; }
    std::string SetupPath() const { return mTempFolder + "/korvel_calvanet_setup.exe"; }

private:
    std::wstring Tr(const wchar_t* text) { return mUi.Translate(text); }
    std::string Proxy();

    IUpdaterUi& mUi;
    IUpdaterSettings& mSettings;
    std::string mTempFolder;
};

// The signature of a download lies beside it: the same address with ".sig" appended.
std::wstring SignatureAddress(const std::wstring& downloadAddress);
