#pragma once

#include "FramePost.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace capturon {

class PipeAllocator;

struct PoolNode {
    uint8_t* buffer = nullptr;
    void* user = nullptr;
    PipeAllocator* owner = nullptr;
};

class PipeAllocator {
public:
    virtual ~PipeAllocator() = default;
    // Null when nothing is free or size exceeds the buffer size.
    virtual PoolNode* allocate(uint64_t size) = 0;
    virtual void release(PoolNode* node) = 0;
};

// Fixed set of buffers allocated up front, so frames never allocate.
class PreAllocBuffers : public PipeAllocator {
public:
    PreAllocBuffers(uint64_t count, uint64_t size, bool threadSafe = true);
    ~PreAllocBuffers() override;

    PoolNode* allocate(uint64_t size) override;
    void release(PoolNode* node) override;
    uint64_t freeCount() const;

private:
    bool m_threadSafe;
    uint64_t m_count;
    uint64_t m_size;
    std::unique_ptr<std::mutex> m_lock;
    std::vector<std::unique_ptr<PoolNode>> m_nodes;
    std::vector<std::unique_ptr<uint8_t[]>> m_buffers;
    std::vector<PoolNode*> m_free;
};

// Deleter for materials whose deleter argument is a pool node.
struct FrameMaterial;
void returnNodeToPool(FrameMaterial* material);

// The pipeline's pool: a buffer holds a frame of the largest size the frame channel carries.
constexpr uint64_t kPipelineBufferCount = 14;
constexpr uint64_t kPipelineBufferSize = framepost::kFrameBufferSize;

} // namespace capturon
