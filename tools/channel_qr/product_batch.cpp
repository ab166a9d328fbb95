#include "tools/channel_qr/product_batch.h"

#include "platform/folder_replacement.h"
#include "platform/utf8_path.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

namespace channel_qr {
namespace {

std::expected<void, ProductFailure>
saveProductOnce(const std::string& productId, const std::filesystem::path& directory, Leftovers leftovers) {
    const auto links = channelLinks(productId);
    if (!links)
        return std::unexpected(links.error());
    const auto pictures = generatePictures(*links);
    if (!pictures) // nothing asks this generation to stop: it stops only on a report
        return std::unexpected(UnencodableLink{(*links)[pictures.error().channel], *pictures.error().report});
    const auto saved = savePicturesInto(directory, *pictures, {}, leftovers);
    if (!saved)
        return std::unexpected(saved.error());
    return {};
}

// Whatever `save` throws (a failed allocation, say) is this product's failure: nothing may leave a worker
// thread, and the other products go on.
template <class Save> std::expected<void, ProductFailure> catching(Save save) {
    auto saved = platform::runCatching(save);
    if (!saved)
        return std::unexpected(saved.error());
    return std::move(*saved);
}

// Runs `work` on as many threads as there are cores (at most `tasks`), the calling thread among them.
void onEveryCore(std::size_t tasks, const std::function<void()>& work) {
    const std::size_t workers =
        std::min<std::size_t>(tasks, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::jthread> pool;
    for (std::size_t worker = 1; worker < workers; ++worker) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break; // the system gives no more threads: those started do the work
        }
    }
    work();
}

} // namespace

std::vector<std::size_t> saveProducts(std::span<const std::string> productIds,
                                      const std::filesystem::path& output, const ProductDone& productDone) {
    const bool oneProduct = productIds.size() == 1;
    // Many products share one parent folder: what killed runs left there is swept once, not per product.
    if (!oneProduct)
        platform::removeAbandonedReplacements(output);

    std::mutex telling;
    std::vector<char> failed(productIds.size(), 0); // each worker writes the entries of its own products
    std::atomic<std::size_t> next{0};
    onEveryCore(productIds.size(), [&] {
        for (std::size_t index = next++; index < productIds.size(); index = next++) {
            try {
                const std::string& id = productIds[index];
                const auto saved = catching([&] {
                    return oneProduct ? saveProductOnce(id, output, Leftovers::Sweep)
                                      : saveProductOnce(id, output / platform::pathFromUtf8(id),
                                                        Leftovers::AlreadySwept);
                });
                failed[index] = !saved;
                const std::lock_guard lock(telling);
                productDone(index, saved);
            } catch (...) {
                // Not even telling of it worked (memory is short): the list returned names the product.
                failed[index] = 1;
            }
        }
    });

    std::vector<std::size_t> failedIndices;
    for (std::size_t index = 0; index < productIds.size(); ++index)
        if (failed[index])
            failedIndices.push_back(index);
    return failedIndices;
}

} // namespace channel_qr
