#include "CameraEvent.h"

#include "FrameRegion.h"

#include <sys/mman.h>

#include <utility>

namespace framepost {

struct CameraEvent::Block {
    uint32_t magic;
    uint32_t signalled;
};

// m_block is taken from the member m_mapping, which the class declares earlier and which is
// therefore already filled; keep that order.
CameraEvent::CameraEvent(std::string name, UniqueFd fd, Mapping mapping, bool owner)
    : m_name(std::move(name)), m_fd(std::move(fd)), m_mapping(std::move(mapping)),
      m_block(static_cast<Block*>(m_mapping.data())), m_owner(owner)
{
}

CameraEvent::~CameraEvent()
{
    // Only the creator removes the name; a process that merely opened the event leaves it in
    // place.
    if (m_owner) {
        unlinkIfSame(m_name, m_fd.get());
    }
}

std::unique_ptr<CameraEvent> CameraEvent::create(const ChannelNames& names, std::string* error)
{
    std::string reason;
    UniqueFd fd = createSharedObject(names.event, sizeof(Block), &reason);
    Mapping mapping;
    if (fd && !mapping.map(fd.get(), sizeof(Block))) {
        reason = errnoText("cannot map " + names.event);
        ::shm_unlink(names.event.c_str());
    }
    if (!mapping) {
        if (error) {
            *error = reason;
        }
        return nullptr;
    }
    auto* block = static_cast<Block*>(mapping.data());
    __atomic_store_n(&block->signalled, 0u, __ATOMIC_RELAXED);
    // The magic word comes last, with release order: open() reads it with acquire, so a process
    // that sees it also sees the cleared flag.
    __atomic_store_n(&block->magic, kMagic, __ATOMIC_RELEASE);
    return std::unique_ptr<CameraEvent>(
        new CameraEvent(names.event, std::move(fd), std::move(mapping), true));
}

std::unique_ptr<CameraEvent> CameraEvent::open(const ChannelNames& names)
{
    UniqueFd fd = openSharedObject(names.event);
    Mapping mapping;
    if (!fd || !isPrivateObject(fd.get(), sizeof(Block)) || !mapping.map(fd.get(), sizeof(Block))) {
        return nullptr;
    }
    const auto* block = static_cast<const Block*>(mapping.data());
    if (__atomic_load_n(&block->magic, __ATOMIC_ACQUIRE) != kMagic) {
        return nullptr;
    }
    return std::unique_ptr<CameraEvent>(
        new CameraEvent(names.event, std::move(fd), std::move(mapping), false));
}

bool CameraEvent::set()
{
    __atomic_store_n(&m_block->signalled, 1u, __ATOMIC_RELEASE);
    return true;
}

void CameraEvent::reset()
{
    __atomic_store_n(&m_block->signalled, 0u, __ATOMIC_RELEASE);
}

bool CameraEvent::current() const
{
    return namesObject(m_name, m_fd.get());
}

bool CameraEvent::isSet() const
{
    return __atomic_load_n(&m_block->signalled, __ATOMIC_ACQUIRE) != 0;
}

} // namespace framepost
