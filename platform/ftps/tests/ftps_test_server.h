// A local FTP server for tests: Debian's pyftpdlib on 127.0.0.1 at a free port, with one account whose home
// is a folder of the test. With TLS (required on control and data connections, a self-signed certificate
// made by openssl when the server starts), or plain, or with an account that may not store files.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Korvel::Testing
{

inline const char* kFtpServerScript = R"PY(
import os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler, TLS_DTPHandler
from pyftpdlib.servers import FTPServer

# The library's data channel closes itself when a client starts its TLS handshake before the transfer
# command, as libcurl does; it must stay while the handshake is under way.
class DataHandler(TLS_DTPHandler):
    def readable(self):
        if self._ssl_accepting or self._ssl_want_read:
            return True
        return super().readable()

# "afterdata": the server takes the data, then answers that it could not keep the file.
class RefusingDataHandler(DataHandler):
    def close(self):
        if self._resp and self._resp[0].startswith("226"):
            self._resp = ("452 Insufficient storage space.", self._resp[1])
        super().close()

home, portfile, user, password, mode, certfile = sys.argv[1:7]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, home, perm="elr" if mode == "readonly" else "elradfmw")
if mode == "plain":
    handler = FTPHandler
else:
    handler = TLS_FTPHandler
    handler.certfile = certfile
    handler.tls_control_required = True
    handler.tls_data_required = True
    handler.dtp_handler = RefusingDataHandler if mode == "afterdata" else DataHandler
handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), handler)
with open(portfile + ".new", "w") as f:
    f.write(str(server.socket.getsockname()[1]))
os.rename(portfile + ".new", portfile)
server.serve_forever()
)PY";

inline int RunAndWait(const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // openssl draws its progress on the error stream.
        if (FILE* null = std::fopen("/dev/null", "w"))
            dup2(fileno(null), 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FtpTestServer
{
public:
    enum Mode
    {
        Tls,
        Plain,
        ReadOnly,        // TLS, but the account may not store files
        RefuseAfterData, // TLS; the data is taken, then the final answer says the file was not kept
    };

    // folder: a private folder of the test; the server's files and the account's home go into it.
    FtpTestServer(const std::string& folder, Mode mode) : mFolder(folder)
    {
        mHome = folder + "/home";
        mkdir(mHome.c_str(), 0700);
        const std::string script = folder + "/ftp_server.py";
        std::ofstream(script) << kFtpServerScript;
        mCertificate = folder + "/server.pem";
        const std::string key = folder + "/server.key", cert = folder + "/server.crt";
        if (mode != Plain)
        {
            const int made = RunAndWait({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                         "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                                         "-addext", "subjectAltName=IP:127.0.0.1", "-batch"});
            EXPECT_EQ(made, 0) << "openssl could not make the certificate";
            std::ofstream pem(mCertificate);
            pem << std::ifstream(key).rdbuf() << std::ifstream(cert).rdbuf();
            mCaFile = cert;
        }
        const std::string portFile = folder + "/port";
        const std::string modeName = mode == Plain             ? "plain"
                                     : mode == ReadOnly        ? "readonly"
                                     : mode == RefuseAfterData ? "afterdata"
                                                               : "tls";
        const std::vector<std::string> args = {"/usr/bin/python3", script,   mHome,       portFile, kUser,
                                               kPassword,          modeName, mCertificate};
        mPid = fork();
        if (mPid == 0)
        {
            std::vector<char*> argv;
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            // The server's own log goes beside it, for a failing test to read.
            if (FILE* log = std::fopen((folder + "/server.log").c_str(), "w"))
                dup2(fileno(log), 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // The server writes its port once it listens.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < limit)
        {
            std::ifstream in(portFile);
            if (in >> mPort)
                break;
            int status = 0;
            if (waitpid(mPid, &status, WNOHANG) == mPid)
            {
                mPid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_NE(mPort, 0u) << "the FTP test server did not start";
    }
    ~FtpTestServer()
    {
        if (mPid > 0)
        {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    unsigned Port() const { return mPort; }
    // The self-signed certificate, to be trusted as the only authority.
    const std::string& CaFile() const { return mCaFile; }
    const std::string& Home() const { return mHome; }
    // Names of the files in the account's home.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        if (DIR* dir = opendir(mHome.c_str()))
        {
            while (const dirent* entry = readdir(dir))
            {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            closedir(dir);
        }
        return names;
    }

    static constexpr const char* kUser = "reports";
    static constexpr const char* kPassword = "s3cret-Pw";

private:
    std::string mFolder;
    std::string mHome;
    std::string mCertificate;
    std::string mCaFile;
    pid_t mPid = -1;
    unsigned mPort = 0;
};

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace Korvel::Testing
