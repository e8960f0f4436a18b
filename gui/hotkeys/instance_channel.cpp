/*
 * Connects running copies through sockets whose path comes from the run-time folder and an
 * instance id. Listener and sender build the path with the same call, which is what makes them
 * meet, so the two have to change together.
 */
#include "instance_channel.h"

#include "instance_mark.h"
#include "logger.h"

namespace Korvel
{

CInstanceChannel::CInstanceChannel(Instances::CInstanceServer::Handler handler)
{
    const std::string path = Instances::SocketPath(InstanceFolder(), CurrentInstanceId());
    // mServer stays null in this case, and IsListening() then answers false.
    if (path.empty())
    {
        KV_LOG(LOG_WARNING) << "No private folder for the messages of other copies";
        return;
    }
    mServer = std::make_unique<Instances::CInstanceServer>(path, std::move(handler));
    mServer->Listen();
}

bool SendToInstance(unsigned long instanceId, int action, unsigned long focusWindow)
{
    // 0 and ids above 2147483647 are refused before the cast to long.
    if (instanceId == 0 || instanceId > 0x7fffffffUL)
        return false;
    const std::string path = Instances::SocketPath(InstanceFolder(), static_cast<long>(instanceId));
    Instances::InstanceMessage message;
    message.action = action;
    message.focusWindow = focusWindow;
    return !path.empty() && Instances::SendInstanceMessage(path, message);
}

} // namespace Korvel
