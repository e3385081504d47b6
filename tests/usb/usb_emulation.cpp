// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "usb_emulation.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tavox::test {

// ------------------------------------------------------------------ preload

void RequireUmockdevPreload(int /*argc*/, char** argv) {
    constexpr const char* kPreload = "libumockdev-preload.so.0";
    // RTLD_NOLOAD loads nothing; it only asks whether the library is already in the process, which
    // means that the preload worked.
    if (dlopen(kPreload, RTLD_NOLOAD | RTLD_LAZY) != nullptr)
        return;
    // The variable marks the second run. If the library is still absent then, another restart
    // would not help, and without this check the program would restart for ever.
    if (std::getenv("TAVOX_UMOCKDEV_REEXEC") != nullptr) {
        std::fprintf(stderr, "umockdev's preload library did not load; is umockdev installed?\n");
        std::exit(1);
    }
    // The library goes in front and existing entries are kept after a colon, so other preloaded
    // tools go on working.
    std::string preload = kPreload;
    if (const char* old = std::getenv("LD_PRELOAD"); old != nullptr && *old != '\0') {
        preload += ':';
        preload += old;
    }
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv("TAVOX_UMOCKDEV_REEXEC", "1", 1);
    // The dynamic loader reads LD_PRELOAD only at program start, hence the restart with the same
    // arguments. execv returns only on failure, so the lines below it are the error path.
    execv("/proc/self/exe", argv);
    std::perror("re-executing with umockdev's preload library");
    std::exit(1);
}

namespace {

// How long the device behind the emulation may take a write; a write it does not take stays
// pending until the host cancels it.
constexpr Millis kDeviceLimit{300};

// ------------------------------------------------------------------ descriptors

void Put16(Bytes& out, std::uint16_t value) {
    // USB descriptors are little-endian: 0x16C0 is stored as C0 16.
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Builds the bytes libusb reads from the descriptors file: the device descriptor, then one
// configuration with a single vendor-specific interface and its endpoints. The endpoints come
// first in the code because the count and the total length depend on them.
Bytes Descriptors(const DeviceLayout& layout) {
    Bytes endpoints = {7, 5, 0x81, 0x02, 64, 0, 0,  //
                       7, 5, 0x01, 0x02, 64, 0, 0};
    if (layout.shape == InterfaceShape::ExtraEndpoint) {
        endpoints.insert(endpoints.end(), {7, 5, 0x83, 0x03, 8, 0, 10});
    }
    // Each endpoint descriptor takes 7 bytes, so 14 bytes make 2 endpoints and 21 bytes make 3.
    const auto endpointCount = static_cast<std::uint8_t>(endpoints.size() / 7);

    Bytes out = {18, 1, 0x00, 0x02, 0, 0, 0, 64};
    Put16(out, layout.vendor);
    Put16(out, layout.product);
    out.insert(out.end(), {0x00, 0x01, 0, 0, 0, 1});

    // The total covers the configuration header (9), the interface (9) and the endpoints: 32 bytes
    // normally, 39 with the extra endpoint. It must match what follows, since a parser uses it to
    // find the end of the configuration.
    const auto total = static_cast<std::uint16_t>(9 + 9 + endpoints.size());
    out.insert(out.end(), {9, 2});
    Put16(out, total);
    out.insert(out.end(), {1, 1, 0, 0x80, 50});
    out.insert(out.end(), {9, 4, 0, 0, endpointCount, 0xFF, 0, 0, 0});
    out.insert(out.end(), endpoints.begin(), endpoints.end());
    return out;
}

std::string Hex(const Bytes& bytes) {
    std::string text;
    char digits[3];
    for (const std::uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        text += digits;
    }
    return text;
}

// The format must take exactly two ints. Results longer than 63 characters are cut off.
std::string Printf(const char* format, int a, int b) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

void Check(gboolean ok, GError* error, const char* what) {
    if (ok)
        return;
    std::string message = what;
    if (error != nullptr) {
        message += ": ";
        message += error->message;
        g_error_free(error);
    }
    throw std::runtime_error(message);
}

}  // namespace

// ------------------------------------------------------------------ device

struct EmulatedDevice::Urb {
    // Numbered by a counter that is incremented before use. An action refers to its URB by this
    // number, not by pointer, because the URB may be cancelled and gone while the action runs.
    std::uint64_t id = 0;
    UMockdevIoctlData* urb = nullptr;     // the client's struct usbdevfs_urb
    // Stays null for a transfer without data, so it is checked before use.
    UMockdevIoctlData* buffer = nullptr;  // its buffer
    std::uint8_t type = 0;
    std::uint8_t endpoint = 0;
    int bufferLength = 0;
    int status = 0;
    Bytes data;  // what an IN URB brings back
    int actualLength = 0;

    // Each Urb holds one reference to both client structures, released when its last owner drops
    // it, whichever way the transfer ended.
    ~Urb() {
        if (buffer != nullptr)
            g_object_unref(buffer);
        if (urb != nullptr)
            g_object_unref(urb);
    }
};

struct EmulatedDevice::Action {
    // Zero means that Unplug has already failed the URB; the worker then skips the action.
    std::uint64_t urbId = 0;
    bool control = false;
    Bytes data;
    SetupPacket setup{};
};

// Creates the sysfs entry, the device node and the ioctl handler, then starts two threads. The
// ioctl handler only queues URBs or completes them; worker_ carries writes and control requests to
// inner_, and pump_ brings packets from inner_ to waiting reads. Each URB moves from pending_ to
// completed_, where the host reaps it, and mutex_ guards these queues. The threads start last
// because they use what the earlier steps set up.
EmulatedDevice::EmulatedDevice(UMockdevTestbed* testbed, const DeviceLayout& layout,
                               std::shared_ptr<usb::Device> inner)
    : testbed_(testbed), inner_(std::move(inner)) {
    const std::string name = std::to_string(layout.bus) + "-" + layout.ports;
    sysPath_ = "/sys/devices/pci0000:00/0000:00:14.0/usb" + std::to_string(layout.bus) + "/" + name;
    const std::string node = Printf("bus/usb/%03d/%03d", layout.bus, layout.address);
    devNode_ = "/dev/" + node;
    // Linux gives each bus 128 minor numbers under major 189: bus 1, address 2 gives 1, and bus 2,
    // address 5 gives 132.
    const int minor = (layout.bus - 1) * 128 + (layout.address - 1);
    // The text is umockdev's device format, in which P is the path without its leading "/sys";
    // that is why the first four characters are dropped.
    const std::string record =
        "P: " + sysPath_.substr(4) + "\n" +  //
        "N: " + node + "\n" +                //
        "E: DEVNAME=" + devNode_ + "\n" +    //
        "E: DEVTYPE=usb_device\n"            //
        "E: SUBSYSTEM=usb\n"                 //
        "E: DRIVER=usb\n" +                  //
        Printf("E: BUSNUM=%03d\nE: DEVNUM=%03d\n", layout.bus, layout.address) +
        "E: MAJOR=189\nE: MINOR=" + std::to_string(minor) + "\n" +  //
        "A: busnum=" + std::to_string(layout.bus) + "\n" +          //
        "A: devnum=" + std::to_string(layout.address) + "\n" +      //
        "A: speed=12\n"                                             //
        "A: bConfigurationValue=1\n"                                //
        "A: dev=189:" +
        std::to_string(minor) + "\n" +  //
        "H: descriptors=" + Hex(Descriptors(layout)) + "\n";
    GError* error = nullptr;
    Check(umockdev_testbed_add_from_string(testbed_, record.c_str(), &error), error,
          "adding an emulated USB device");

    // umockdev's nodes are plain files, which poll() always reports writable, so libusb would
    // spin reaping URBs. A FIFO of one page kept full stays quiet; it is drained while a
    // completed URB waits to be reaped.
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    const std::string fifo = std::string(root) + devNode_;
    g_free(root);
    ::unlink(fifo.c_str());
    if (::mkfifo(fifo.c_str(), 0666) != 0)
        throw std::runtime_error("mkfifo " + fifo);
    // Opened for reading and writing, the FIFO needs no partner to open it and never sees its
    // other end close. O_NONBLOCK keeps UpdateWakeup, which runs under the mutex, from blocking.
    wakeFd_ = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (wakeFd_ < 0)
        throw std::runtime_error("open " + fifo);
    (void)::fcntl(wakeFd_, F_SETPIPE_SZ, 4096);
    // Nothing has completed yet, so the FIFO is filled before libusb can open and poll it.
    UpdateWakeup();

    ioctl_ = umockdev_ioctl_base_new();
    // The handler is connected before the node is attached, so that no ioctl can arrive without
    // one.
    g_signal_connect(ioctl_, "handle-ioctl", reinterpret_cast<GCallback>(&EmulatedDevice::OnIoctl),
                     this);
    Check(umockdev_testbed_attach_ioctl(testbed_, devNode_.c_str(), ioctl_, &error), error,
          "attaching the usbfs emulation");

    pump_ = std::thread([this] { PumpIn(); });
    worker_ = std::thread([this] { RunActions(); });
}

EmulatedDevice::~EmulatedDevice() {
    {
        // The flag is set under the mutex, so the worker cannot miss it between testing its
        // condition and going to sleep.
        std::scoped_lock lock(mutex_);
        stopping_ = true;
    }
    actionsChanged_.notify_all();
    // pump_ may be blocked in a read on the inner device without a time limit. Without the
    // interrupt the join below would not return.
    if (inner_ != nullptr)
        inner_->Interrupt();
    pump_.join();
    worker_.join();
    umockdev_testbed_detach_ioctl(testbed_, devNode_.c_str(), nullptr);
    g_object_unref(ioctl_);
    ::close(wakeFd_);
    // Released only after both joins, since the two threads call into it.
    inner_.reset();
}

// Fails everything in flight first and only then announces the removal. Failed URBs go to
// completed_, so the host can still reap them and learn of the error.
void EmulatedDevice::Unplug() {
    {
        std::scoped_lock lock(mutex_);
        unplugged_ = true;
        // What the device had not answered yet fails as the kernel fails it.
        while (!pending_.empty()) {
            auto urb = std::move(pending_.front());
            pending_.pop_front();
            Complete(std::move(urb), -ESHUTDOWN, {});
        }
        // The URBs of these queued actions have just been failed, so the worker must not carry
        // them out any more.
        for (auto& action : actions_)
            action->urbId = 0;
        toHost_.clear();
    }
    // Sent while the device's path still exists, and after the mutex has been released, so ioctls
    // that the event provokes can be served.
    umockdev_testbed_uevent(testbed_, sysPath_.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, sysPath_.c_str());
}

// Returns a copy made under the mutex, because tests poll this while the ioctl handler is still
// appending.
std::vector<Bytes> EmulatedDevice::BulkOut() const {
    std::scoped_lock lock(mutex_);
    return bulkOut_;
}

std::vector<SetupPacket> EmulatedDevice::Controls() const {
    std::scoped_lock lock(mutex_);
    return controls_;
}

int EmulatedDevice::Requests() const {
    std::scoped_lock lock(mutex_);
    return requests_;
}

std::vector<unsigned long> EmulatedDevice::UnknownRequests() const {
    std::scoped_lock lock(mutex_);
    return unknown_;
}

// GLib calls a plain function, so the object travels as the user data given when the signal was
// connected. TRUE tells umockdev that the request has been answered.
gboolean EmulatedDevice::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    return static_cast<EmulatedDevice*>(self)->HandleIoctl(client) ? TRUE : FALSE;
}

// Every branch answers the client exactly once; a client left without an answer would stay blocked
// in its ioctl.
bool EmulatedDevice::HandleIoctl(UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    {
        // The lock ends before the switch because the handlers below take the same mutex
        // themselves.
        std::scoped_lock lock(mutex_);
        ++requests_;
    }
    switch (request) {
        case USBDEVFS_SUBMITURB:
            Submit(client);
            return true;
        case USBDEVFS_REAPURBNDELAY:
            Reap(client);
            return true;
        case USBDEVFS_DISCARDURB:
            Discard(client);
            return true;
        case USBDEVFS_GET_CAPABILITIES: {
            UMockdevIoctlData* caps =
                umockdev_ioctl_data_resolve(arg, 0, sizeof(std::uint32_t), nullptr);
            // libusb plans its bulk transfers by these flags. Without a packet size limit it
            // submits a large transfer as one URB, so one write by the host is one entry in
            // bulkOut_.
            const std::uint32_t value = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                        USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
            std::memcpy(caps->data, &value, sizeof value);
            umockdev_ioctl_client_complete(client, 0, 0);
            g_object_unref(caps);
            return true;
        }
        case USBDEVFS_GETDRIVER:
        case USBDEVFS_IOCTL:
            // ENODATA is the kernel's answer when no driver is bound to the interface, so libusb
            // finds nothing to detach.
            umockdev_ioctl_client_complete(client, -1, ENODATA);
            return true;
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_DISCONNECT_CLAIM:
        case USBDEVFS_RELEASEINTERFACE:
        case USBDEVFS_SETINTERFACE:
        case USBDEVFS_SETCONFIGURATION:
        case USBDEVFS_CLEAR_HALT:
        case USBDEVFS_RESET: {
            bool gone = false;
            {
                std::scoped_lock lock(mutex_);
                gone = unplugged_;
            }
            umockdev_ioctl_client_complete(client, gone ? -1 : 0, gone ? ENODEV : 0);
            return true;
        }
        default: {
            std::scoped_lock lock(mutex_);
            // Recorded so that a test can see which request the emulation lacks, then refused as
            // the kernel refuses an unknown ioctl.
            unknown_.push_back(request);
        }
            umockdev_ioctl_client_complete(client, -1, ENOTTY);
            return true;
    }
}

// Takes over one URB from the host. The ioctl itself reports only whether the URB was accepted;
// the outcome of the transfer comes later through Reap, even when the URB completes at once.
void EmulatedDevice::Submit(UMockdevIoctlClient* client) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    auto urb = std::make_unique<Urb>();
    urb->urb = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    if (urb->urb == nullptr) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    const auto* raw = reinterpret_cast<const usbdevfs_urb*>(urb->urb->data);
    urb->type = raw->type;
    urb->endpoint = raw->endpoint;
    urb->bufferLength = raw->buffer_length;
    if (urb->bufferLength > 0) {
        urb->buffer = umockdev_ioctl_data_resolve(urb->urb, offsetof(usbdevfs_urb, buffer),
                                                  static_cast<gsize>(urb->bufferLength), nullptr);
    }

    std::unique_lock lock(mutex_);
    // Checked under the same lock that Unplug holds, so no URB can slip into pending_ after Unplug
    // has emptied it.
    if (unplugged_) {
        lock.unlock();
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    urb->id = ++nextUrbId_;
    const std::uint8_t* bytes = urb->buffer != nullptr ? urb->buffer->data : nullptr;
    // A control buffer starts with the 8-byte setup packet, whose 16-bit fields are little-endian:
    // bytes 34 12 give 0x1234.
    if (urb->type == USBDEVFS_URB_TYPE_CONTROL && urb->bufferLength >= 8) {
        const SetupPacket setup{bytes[0], bytes[1],
                                static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8),
                                static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8),
                                static_cast<std::uint16_t>(bytes[6] | bytes[7] << 8)};
        controls_.push_back(setup);
        auto action = std::make_unique<Action>();
        action->urbId = urb->id;
        action->control = true;
        action->setup = setup;
        actions_.push_back(std::move(action));
        // The action and its URB are queued under one lock, so the worker cannot finish the action
        // before the URB can be found.
        pending_.push_back(std::move(urb));  // completes when the worker has done it
        actionsChanged_.notify_all();
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == usb::kBulkOutEndpoint) {
        Bytes data(bytes, bytes + urb->bufferLength);
        // Recorded on submission, before the device has taken it, so writes that are cancelled
        // later are listed too.
        bulkOut_.push_back(data);
        auto action = std::make_unique<Action>();
        action->urbId = urb->id;
        action->data = std::move(data);
        actions_.push_back(std::move(action));
        pending_.push_back(std::move(urb));
        actionsChanged_.notify_all();
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == usb::kBulkInEndpoint) {
        // A packet that came before the read completes it at once; otherwise the read waits for
        // DeviceSends. Waiting packets and waiting reads therefore never exist at the same time.
        if (!toHost_.empty()) {
            Bytes packet = std::move(toHost_.front());
            toHost_.pop_front();
            Complete(std::move(urb), 0, std::move(packet));
        } else {
            pending_.push_back(std::move(urb));
        }
    } else {
        // An endpoint the device does not have.
        lock.unlock();
        umockdev_ioctl_client_complete(client, -1, ENOENT);
        return;
    }
    lock.unlock();
    umockdev_ioctl_client_complete(client, 0, 0);
}

// The caller must hold mutex_ and must already have taken the URB out of pending_, or never have
// put it there. The update afterwards wakes the host's poll.
void EmulatedDevice::Complete(std::unique_ptr<Urb> urb, int status, Bytes data) {
    urb->status = status;
    urb->data = std::move(data);
    completed_.push_back(std::move(urb));
    UpdateWakeup();
}

void EmulatedDevice::Reap(UMockdevIoctlClient* client) {
    std::unique_lock lock(mutex_);
    // EAGAIN tells libusb that there is nothing more to reap for now.
    if (completed_.empty()) {
        lock.unlock();
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
        return;
    }
    std::unique_ptr<Urb> urb = std::move(completed_.front());
    completed_.pop_front();
    // Refills the FIFO only when this was the last completed URB. While others remain it stays
    // drained, so poll keeps reporting work.
    UpdateWakeup();
    // From here on this call is the URB's only owner, so filling in the result needs no lock.
    lock.unlock();

    auto* raw = reinterpret_cast<usbdevfs_urb*>(urb->urb->data);
    raw->status = urb->status;
    if (urb->status != 0) {
        raw->actual_length = 0;
    } else if (urb->endpoint & 0x80 && urb->type == USBDEVFS_URB_TYPE_BULK) {
        // A packet longer than the host's buffer is cut: 512 bytes into a buffer of 64 copy 64,
        // and the rest is dropped.
        const auto n =
            std::min<std::size_t>(urb->data.size(), static_cast<std::size_t>(urb->bufferLength));
        if (n > 0)
            std::memcpy(urb->buffer->data, urb->data.data(), n);
        raw->actual_length = static_cast<int>(n);
    } else if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
        raw->actual_length = 0;
    } else {
        // A successful bulk write counts as taken in full.
        raw->actual_length = urb->bufferLength;
    }
    UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0,
                                                          sizeof(void*), nullptr);
    // The host gets back the address of its own URB structure, by which libusb finds the transfer
    // that ended.
    umockdev_ioctl_data_set_ptr(slot, 0, urb->urb);
    umockdev_ioctl_client_complete(client, 0, 0);
    g_object_unref(slot);
}

// Cancels a waiting URB. An action already queued for it stays and may still reach the device; the
// worker then finds no URB with that number and drops the result.
void EmulatedDevice::Discard(UMockdevIoctlClient* client) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    unsigned long address = 0;
    // For this request the argument is the URB's address itself, so it is compared with
    // client_addr and not followed.
    std::memcpy(&address, arg->data,
                std::min<std::size_t>(sizeof address, static_cast<std::size_t>(arg->data_len)));
    std::unique_lock lock(mutex_);
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if ((*it)->urb->client_addr != address)
            continue;
        auto urb = std::move(*it);
        pending_.erase(it);
        // A cancelled URB still has to be reaped, with -ENOENT as its status, like one cancelled
        // in the kernel.
        Complete(std::move(urb), -ENOENT, {});
        lock.unlock();
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    }
    lock.unlock();
    // The URB has completed already or was never submitted. The host then reaps it in the normal
    // way if it is there.
    umockdev_ioctl_client_complete(client, -1, EINVAL);
}

// Keeps the FIFO full exactly while nothing waits to be reaped; call it with mutex_ held once the
// threads run. One byte is enough, because it occupies the only page of the one-page pipe and poll
// then stops reporting it writable.
void EmulatedDevice::UpdateWakeup() {
    const bool wantFull = completed_.empty();
    if (wantFull == pipeFull_)
        return;
    char byte = 0;
    if (wantFull) {
        // If the write fails the flag stays false, and if the read below fails it stays true, so
        // the next call tries again.
        pipeFull_ = ::write(wakeFd_, &byte, 1) == 1;
    } else {
        pipeFull_ = ::read(wakeFd_, &byte, 1) != 1;
    }
}

// Gives one packet to the oldest waiting read, or keeps it in arrival order until a read is
// submitted. After an unplug or during destruction the packet is dropped.
void EmulatedDevice::DeviceSends(Bytes packet) {
    std::scoped_lock lock(mutex_);
    if (unplugged_ || stopping_)
        return;
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if ((*it)->type != USBDEVFS_URB_TYPE_BULK || (*it)->endpoint != usb::kBulkInEndpoint)
            continue;
        auto urb = std::move(*it);
        pending_.erase(it);
        Complete(std::move(urb), 0, std::move(packet));
        return;
    }
    toHost_.push_back(std::move(packet));
}

// Body of pump_. Without an inner device it ends at once, and reads from the host then stay
// pending until they are cancelled or the device is unplugged.
void EmulatedDevice::PumpIn() {
    if (inner_ == nullptr)
        return;
    Bytes buffer(usb::kMaxReadSize);
    for (;;) {
        const usb::IoResult r = inner_->Read(buffer);
        if (r.status == usb::IoStatus::Interrupted)
            return;
        if (r.ok()) {
            DeviceSends(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(std::min(
                                                                   r.bytes, buffer.size()))));
        } else {
            // An inner device that fails every read at once would otherwise keep this loop
            // spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::scoped_lock lock(mutex_);
        if (stopping_)
            return;
    }
}

// Body of worker_. It carries out the actions one at a time in the order submitted, so the inner
// device sees writes and control requests in the host's order.
void EmulatedDevice::RunActions() {
    std::unique_lock lock(mutex_);
    for (;;) {
        actionsChanged_.wait(lock, [&] { return stopping_ || !actions_.empty(); });
        if (stopping_)
            return;
        auto action = std::move(actions_.front());
        actions_.pop_front();
        if (action->urbId == 0)
            continue;
        // The inner call may take up to kDeviceLimit. With the mutex held, the host could neither
        // cancel this URB nor submit others in the meantime.
        lock.unlock();
        // Without an inner device this result stands, and each write or request succeeds in full.
        usb::IoResult result{usb::IoStatus::Ok, action->data.size(), 0};
        if (inner_ != nullptr) {
            result = action->control ? inner_->ControlOut(
                                           action->setup.requestType, action->setup.request,
                                           action->setup.value, action->setup.index, kDeviceLimit)
                                     : inner_->Write(action->data, kDeviceLimit);
        }
        lock.lock();
        if (result.status == usb::IoStatus::Timeout)
            continue;  // stays pending: the host cancels
        // Searched for again by number, because the URB may have been cancelled or failed by
        // Unplug while the mutex was free. If it is gone, the result is dropped.
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if ((*it)->id != action->urbId)
                continue;
            auto urb = std::move(*it);
            pending_.erase(it);
            // Any failure other than a time-out reaches the host as a stalled endpoint.
            Complete(std::move(urb), result.ok() ? 0 : -EPIPE, {});
            break;
        }
    }
}

// ------------------------------------------------------------------ testbed

Testbed::Testbed() : testbed_(umockdev_testbed_new()) {}

Testbed::~Testbed() {
    // The devices go first, because their destructors still detach from the testbed.
    devices_.clear();
    g_object_unref(testbed_);
}

EmulatedDevice& Testbed::Add(const DeviceLayout& layout, std::shared_ptr<usb::Device> inner) {
    devices_.push_back(std::make_unique<EmulatedDevice>(testbed_, layout, std::move(inner)));
    // The reference stays valid when more devices are added: the vector moves its pointers, not
    // the devices.
    return *devices_.back();
}

EmulatedDevice& Testbed::Plug(const DeviceLayout& layout, std::shared_ptr<usb::Device> inner) {
    EmulatedDevice& device = Add(layout, std::move(inner));
    // Announced only after Add has created the node and attached the handler, so a listener that
    // opens the device at once finds it ready.
    umockdev_testbed_uevent(testbed_, device.SysPath().c_str(), "add");
    return device;
}

}  // namespace tavox::test
