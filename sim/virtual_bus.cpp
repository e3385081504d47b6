// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/virtual_bus.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <mutex>

#include "sim/board_operator.h"
#include "sim/demo_projects.h"
#include "sim/dos_time.h"
#include "sim/virtual_programmer.h"
#include "usb/clock.h"

namespace tavox::sim {
namespace {

// Presents a set of virtual programmers as one bus and plays the bench's plugging times on it.
// MakeVirtualBus collects the card files, creates the programmers and hands them over; the
// constructor here then connects their removal callbacks and starts the timers, so bench times
// count from that moment. Events from timers and programmers meet in one shared Handler. They
// refer to it weakly, so a callback that comes after the bus is gone does nothing.
class SimBus final : public usb::Bus {
  public:
    explicit SimBus(std::vector<std::shared_ptr<VirtualProgrammer>> programmers)
        : programmers_(std::move(programmers)), handler_(std::make_shared<Handler>()) {
        for (const auto& p : programmers_) {
            // An open SimDevice can keep its programmer alive longer than the bus, so the callback
            // stored there must not own or assume the handler.
            std::weak_ptr<Handler> handler = handler_;
            p->SetRemovalHandler([handler] {
                if (const auto h = handler.lock())
                    h->Raise(usb::BusEvent::Removal);
            });
            PlayPlugging(p);
            PlayOperator(p);
        }
    }

    // Device numbers count the programmers on the bus now, as a real enumeration does.
    usb::OpenResult Open(int index) override {
        constexpr std::uint32_t kNoSuchDevice = 2;
        for (const auto& p : programmers_) {
            // The index is counted down only for programmers that are present: with the first of
            // three unplugged, index 0 opens the second and index 1 the third.
            if (p->Present() && index-- == 0)
                return p->Open();
        }
        return {nullptr, kNoSuchDevice};
    }

    void SetEventHandler(std::function<void(usb::BusEvent)> handler) override {
        std::scoped_lock lock(handler_->mutex);
        handler_->function = std::move(handler);
    }

  private:
    // The bench's arrival and removal times, from now.
    void PlayPlugging(const std::shared_ptr<VirtualProgrammer>& p) {
        const std::weak_ptr<VirtualProgrammer> programmer = p;
        if (const auto at = p->Config().plugInAt) {
            std::weak_ptr<Handler> handler = handler_;
            ActiveClock().Schedule(*at, [programmer, handler] {
                const auto self = programmer.lock();
                const auto h = handler.lock();
                if (self == nullptr || h == nullptr)
                    return;
                // Plugged in before the event is raised, so a listener that searches the bus on
                // arrival finds the programmer.
                self->PlugIn();
                h->Raise(usb::BusEvent::Arrival);
            });
        }
        if (const auto at = p->Config().unplugAt) {
            // No event is raised here, because Unplug calls the removal handler set in the
            // constructor.
            ActiveClock().Schedule(*at, [programmer] {
                if (const auto self = programmer.lock())
                    self->Unplug();
            });
        }
    }

    struct Handler {
        std::mutex mutex;
        std::function<void(usb::BusEvent)> function;
        void Raise(usb::BusEvent event) {
            // The lock is held during the call, so SetEventHandler returns only when no call to
            // the old function is running. The function must therefore not call SetEventHandler
            // itself.
            std::scoped_lock lock(mutex);
            if (function)
                function(event);
        }
    };

    std::vector<std::shared_ptr<VirtualProgrammer>> programmers_;
    std::shared_ptr<Handler> handler_;
};

// The name a file gets on the card: its own, or, when the card cannot hold that (blanks, too
// long), the short name a download gives it: no blanks, at most eight characters before the
// upper-cased extension ("Line Board.pack" becomes "LineBoar.PACK").
std::string CardNameOf(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    if (MemoryCard::ValidName(name))
        return name;
    std::string stem = path.stem().string();
    std::string extension = path.extension().string();
    // "Motor Driver v2.pack" loses its blanks, is cut to eight characters and becomes
    // "MotorDri.PACK". The result can still be invalid, so ReadCardFile checks it again.
    std::erase(stem, ' ');
    stem.resize(std::min<std::size_t>(stem.size(), 8));
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // char can have for non-ASCII letters.
    for (char& c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return stem + extension;
}

std::optional<CardFile> ReadCardFile(const std::filesystem::path& path, std::int32_t day,
                                     std::string& error) {
    std::ifstream in(path, std::ios::binary);
    const std::string name = CardNameOf(path);
    if (!in || !MemoryCard::ValidName(name)) {
        error = "card file " + path.string() + " cannot be read or has no valid card name";
        return std::nullopt;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return CardFile{name, std::move(data), day, 0};
}

}  // namespace

std::shared_ptr<usb::Bus> MakeVirtualBus(std::vector<ProgrammerConfig> configs,
                                         std::optional<std::chrono::milliseconds> benchLatency,
                                         std::chrono::milliseconds defaultLatency,
                                         std::string& error) {
    const std::int32_t today = DayCountTimes100(LocalTime(std::chrono::system_clock::now()));
    std::vector<std::shared_ptr<VirtualProgrammer>> programmers;
    int position = 0;
    for (ProgrammerConfig& config : configs) {
        // Set before the config is moved into Create; numbers follow the order of the configs,
        // from 0.
        config.position = position++;
        std::vector<CardFile> files;
        // Demo files go first, and Create skips a name the card already has, so a demo file wins
        // over a listed file of the same name.
        if (config.card.demoProjects)
            files = DemoCardFiles(today);
        for (const auto& path : config.card.files) {
            std::optional<CardFile> file = ReadCardFile(path, today, error);
            if (!file)
                return nullptr;
            files.push_back(std::move(*file));
        }
        // Worked out before the call below, which moves config away.
        const auto latency = config.latency.value_or(benchLatency.value_or(defaultLatency));
        auto programmer =
            VirtualProgrammer::Create(std::move(config), latency, std::move(files), error);
        // One programmer that cannot be set up gives up the whole bus; those already created are
        // released with the vector.
        if (programmer == nullptr)
            return nullptr;
        programmers.push_back(std::move(programmer));
    }
    return std::make_shared<SimBus>(std::move(programmers));
}

}  // namespace tavox::sim
