#pragma once

// The camera event: a named manual-reset flag whose existence tells the GUI side that the
// camera service is present. Only the service creates it (and removes it when it ends); the
// library opens it, sets it on every camera request, and the service resets it once it has
// acted on the request.

#include "FramePost.h"
#include "SharedObject.h"

#include <cstdint>
#include <memory>
#include <string>

namespace framepost {

// Exported from libFramePost for the camera service, which creates and resets the event.
class LUMO_EXPORT CameraEvent {
public:
    // Service side: creates the event, not signalled. The name goes away with the object.
    static std::unique_ptr<CameraEvent> create(const ChannelNames& names, std::string* error = nullptr);
    // Library side: opens an existing event; null when the service has not created one.
    static std::unique_ptr<CameraEvent> open(const ChannelNames& names);
    ~CameraEvent();

    bool set();
    void reset();
    bool isSet() const;
    // False once the service that made the event has gone and its name was removed or taken
    // by a new service's event.
    bool current() const;

private:
    struct Block;
    CameraEvent(std::string name, UniqueFd fd, Mapping mapping, bool owner);

    std::string m_name;
    UniqueFd m_fd;
    Mapping m_mapping;
    Block* m_block;
    bool m_owner;
};

} // namespace framepost
