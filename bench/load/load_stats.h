#pragma once

// Latency figures and the ownership rule the load test applies to every list it reads.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace load {

// The value below which `fraction` (0..1) of the samples lie, by the nearest-rank method; 0 for
// no samples. Sorts `samples`.
inline double percentile(std::vector<double> &samples, double fraction)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const double rank = fraction * static_cast<double>(samples.size());
    std::size_t index = rank <= 1 ? 0 : static_cast<std::size_t>(rank + 0.999999999) - 1;
    return samples[std::min(index, samples.size() - 1)];
}

// Every record a load worker adds carries "<run>-s<subscriber>-w<worker>-<n>" in a text field.
// A list that a subscriber reads may hold only its own subscriber's markers.
inline std::string subscriberPrefix(std::string_view run, int subscriber)
{
    return std::string(run) + "-s" + std::to_string(subscriber) + "-";
}

inline std::string marker(std::string_view run, int subscriber, int worker, long serial)
{
    return subscriberPrefix(run, subscriber) + "w" + std::to_string(worker) + "-" + std::to_string(serial);
}

// Whether `text` is a marker of this run that belongs to another subscriber than `subscriber`.
// Text that is no marker of this run at all counts as foreign too: new accounts start empty,
// so anything else in their lists came from somewhere it should not have.
inline bool foreignTo(std::string_view text, std::string_view run, int subscriber)
{
    const std::string own = subscriberPrefix(run, subscriber);
    return text.substr(0, own.size()) != own;
}

} // namespace load
