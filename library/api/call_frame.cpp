#include "api/call_frame.h"

#include <algorithm>
#include <cstring>

#include "api/channel_registry.h"

namespace tavox {

void CopyText(std::string_view text, char* buffer) {
    if (buffer == nullptr)
        return;
    const std::size_t n = std::min<std::size_t>(text.size(), TAVOX_TEXT_MAX - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

std::string CopyFileName(const char* fileName) {
    return fileName != nullptr ? std::string(fileName) : std::string();
}

TUSBreader* GuardChannel(std::int32_t channel, std::int32_t& result, std::string& text) {
    TUSBRdrLst* list = CurrentChannels();
    if (list == nullptr) {
        result = progBusy;
        text = "USB not connected!!";
        return nullptr;
    }
    TUSBreader* reader = list->ChannelAt(channel);
    if (reader == nullptr) {
        result = noProg;
        text = "illegal port number";
        return nullptr;
    }
    if (reader->Busy) {
        result = progBusy;
        text = "Busy";
        return nullptr;
    }
    return reader;
}

void ReportInternalFailure(std::int32_t& result, std::string& text) {
    result = progTimeOutErr;
    text = "internal error";
}

}  // namespace tavox
