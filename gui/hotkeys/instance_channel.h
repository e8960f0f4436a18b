// This copy's end of the messages between running copies: it listens under its own id (the one the list
// of open databases names it by) in the private run-time folder, and sends to another copy by its id.
#pragma once

#include <functional>
#include <memory>

#include "instance_messages.h"

namespace Korvel
{

class CInstanceChannel
{
public:
    // Listens at once; a copy that cannot listen logs it and is simply never reached.
    explicit CInstanceChannel(Instances::CInstanceServer::Handler handler);

    bool IsListening() const { return mServer && mServer->IsListening(); }
    Instances::CInstanceServer* GetServer() const { return mServer.get(); }

private:
    std::unique_ptr<Instances::CInstanceServer> mServer;
};

// Sends the copy with the id the action; false when it cannot be reached.
bool SendToInstance(unsigned long instanceId, int action, unsigned long focusWindow);

} // namespace Korvel
