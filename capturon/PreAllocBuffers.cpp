/*
 * Lends equal-sized buffers from a free list that the constructor fills, allocate pops and release
 * pushes back to, while the pool keeps ownership of nodes and buffers and so must outlive every
 * borrowed node.
 */
#include "PreAllocBuffers.h"

#include "FrameMaterial.h"
#include "Logger.h"

namespace capturon {

PreAllocBuffers::PreAllocBuffers(uint64_t count, uint64_t size, bool threadSafe)
    : m_threadSafe(threadSafe), m_count(count), m_size(size)
{
    if (threadSafe)
        m_lock = std::make_unique<std::mutex>();
    for (uint64_t i = 0; i < count; ++i) {
        auto node = std::make_unique<PoolNode>();
        node->owner = this;
        m_buffers.emplace_back(new uint8_t[size]);
        // Stays valid as m_buffers grows: the vector moves its unique_ptrs, not the arrays they
        // own.
        node->buffer = m_buffers.back().get();
        m_free.push_back(node.get());
        m_nodes.push_back(std::move(node));
    }
}

PreAllocBuffers::~PreAllocBuffers()
{
    // A shorter free list means that some nodes are still lent out; their buffers go with the pool
    // all the same.
    if (m_free.size() != m_nodes.size())
        CAPTURON_LOG(kLogWarning, "preallocbuffers", "PreAllocBuffers buffers not freed");
}

PoolNode* PreAllocBuffers::allocate(uint64_t size)
{
    if (size > m_size)
        return nullptr;
    // Without thread safety this stays empty and unlocks nothing on return.
    std::unique_lock<std::mutex> guard;
    if (m_threadSafe)
        guard = std::unique_lock<std::mutex>(*m_lock);
    if (m_free.empty())
        return nullptr;
    PoolNode* node = m_free.back();
    m_free.pop_back();
    return node;
}

void PreAllocBuffers::release(PoolNode* node)
{
    if (!node)
        return;
    std::unique_lock<std::mutex> guard;
    if (m_threadSafe)
        guard = std::unique_lock<std::mutex>(*m_lock);
    node->user = nullptr;
    m_free.push_back(node);
}

uint64_t PreAllocBuffers::freeCount() const
{
    std::unique_lock<std::mutex> guard;
    if (m_threadSafe)
        guard = std::unique_lock<std::mutex>(*m_lock);
    return m_free.size();
}

void returnNodeToPool(FrameMaterial* material)
{
    auto* node = static_cast<PoolNode*>(material->deleterArg);
    if (node && node->owner)
        node->owner->release(node);
}

} // namespace capturon
