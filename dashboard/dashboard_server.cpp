// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "dashboard_server.h"

#include <httplib.h>

#include <fmt/format.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "access_token.h"
#include "change_listener.h"
#include "record_store.h"
#include "socket_states.h"
#include "store/history_json.h"
#include "store/report_time.h"
#include "store/store_json.h"
#include "store_error.h"

namespace tavox::dashboard {
namespace {

using Json = nlohmann::ordered_json;

// No script, style or connection but the server's own; nothing inline; no frames.
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

constexpr std::size_t kLargestRequestBody = 1024;  // GET only: no body is read
// Counts the names and values of all parameters together, as Guard adds them up; "by=day,hour"
// counts 10.
constexpr std::size_t kLongestQuery = 256;

// A fixed number of workers; a connection beyond them waits here, and past a short queue the
// listening thread waits too, so the rest wait in the kernel's backlog.
class BoundedPool final : public httplib::TaskQueue {
  public:
    // The queue holds as many connections as there are workers: with 8 workers, 8 are served, 8
    // wait in jobs_, and the next one blocks enqueue. At least one worker is needed, since a limit
    // of 0 leaves no room for a job.
    explicit BoundedPool(int workers) : waiting_limit_(static_cast<std::size_t>(workers)) {
        for (int i = 0; i < workers; ++i)
            threads_.emplace_back([this] { Work(); });
    }
    ~BoundedPool() override { shutdown(); }

    void enqueue(std::function<void()> fn) override {
        std::unique_lock lock(mutex_);
        // Blocks the thread that accepts connections until a worker takes a job or the pool stops.
        room_.wait(lock, [&] { return stopping_ || jobs_.size() < waiting_limit_; });
        if (stopping_)
            return;
        jobs_.push_back(std::move(fn));
        work_.notify_one();
    }
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            // A second call finds the threads joined and returns, so the destructor may follow an
            // explicit shutdown.
            if (stopping_ && threads_.empty())
                return;
            stopping_ = true;
        }
        work_.notify_all();
        room_.notify_all();
        // Joined without the lock, because the workers need mutex_ to see stopping_ and to take
        // the remaining jobs.
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
    }

  private:
    void Work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
                // Empty here means the pool is stopping. While jobs are left the worker goes on,
                // so those already queued still run after shutdown begins.
                if (jobs_.empty())
                    return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // The job has left the queue, so there is room before it runs; a long one, such as a
            // live feed, must not hold up the accepting thread.
            room_.notify_one();
            job();
        }
    }

    const std::size_t waiting_limit_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable room_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

// Gives empty text both for a file that cannot be opened and for an empty one; SendFile answers
// 404 to both.
std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The token a request offers: the header the page's fetches send, or the cookie the page sets
// for its live feed (an EventSource sends no headers).
std::string OfferedToken(const httplib::Request& request) {
    // The header decides when it is present, even if its value is wrong; the cookie is not tried
    // after it.
    if (request.has_header("X-Tavox-Token"))
        return request.get_header_value("X-Tavox-Token");
    const std::string cookies = request.get_header_value("Cookie");
    std::size_t at = 0;
    while (at < cookies.size()) {
        std::size_t end = cookies.find(';', at);
        if (end == std::string::npos)
            end = cookies.size();
        // Looks at one "name=value" piece without copying it: "a=1; tavox_token=xyz" gives "a=1",
        // then " tavox_token=xyz", whose leading space is dropped before the name is compared.
        std::string_view part(cookies.data() + at, end - at);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        constexpr std::string_view kName = "tavox_token=";
        if (part.substr(0, kName.size()) == kName)
            return std::string(part.substr(kName.size()));
        at = end + 1;
    }
    return {};
}

}  // namespace

bool IsLoopback(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// Holds the HTTP server, the store connections and the poller thread. Views run on the pool's
// workers, each taking the mutex of the connection it reads, while the poller prepares the live
// document the feeds send. Where two locks are held at once, report_mutex_ is taken before
// records_mutex_; keep that order, or two requests could wait for each other.
class DashboardServer::Impl {
  public:
    explicit Impl(ServeSettings settings)
        : settings_(std::move(settings)),
          records_(store::OpenStore(settings_.storeLocation)),
          sockets_(store::ConnectToStore(settings_.storeLocation)) {
        // The server takes ownership of the pool and deletes it when listening ends.
        server_.new_task_queue = [this] { return new BoundedPool(settings_.connections); };
        server_.set_payload_max_length(kLargestRequestBody);
        server_.set_read_timeout(std::chrono::seconds(5));
        server_.set_write_timeout(std::chrono::seconds(5));
        server_.set_keep_alive_max_count(100);
        server_.set_default_headers({{"Content-Security-Policy", kContentSecurityPolicy},
                                     {"X-Content-Type-Options", "nosniff"},
                                     {"Referrer-Policy", "no-referrer"},
                                     {"X-Frame-Options", "DENY"}});
        // Runs before the routes, so a request that Guard refuses reaches no handler.
        server_.set_pre_routing_handler(
            [this](const httplib::Request& q, httplib::Response& r) { return Guard(q, r); });
        // The page and its files lie outside "/api/", so a browser can load them before it has a
        // token to show.
        Static("/", "index.html", "text/html; charset=utf-8");
        Static("/dashboard.js", "dashboard.js", "text/javascript; charset=utf-8");
        Static("/dashboard.css", "dashboard.css", "text/css; charset=utf-8");
        server_.Get("/chart.js", [this](const httplib::Request&, httplib::Response& r) {
            SendFile(r, settings_.chartJs, "text/javascript; charset=utf-8");
        });
        Api("/api/live", [this](const httplib::Request&) { return Live(); });
        Api("/api/alarms", [this](const httplib::Request&) { return Alarms(); });
        Api("/api/series", [this](const httplib::Request&) {
            std::lock_guard lock(records_mutex_);
            return SeriesListJson(records_->ListSeries());
        });
        Api("/api/report", [this](const httplib::Request& q) { return CachedReport(q); });
        Api("/api/history", [this](const httplib::Request& q) {
            const std::string wanted = q.get_param_value("q");
            if (wanted.empty())
                throw std::invalid_argument("history: give q=UNIT or q=SERIAL");
            std::lock_guard lock(records_mutex_);
            return line::HistoryJson(*records_, wanted);
        });
        // Registered without Api because it answers with a stream and not one JSON document; its
        // path still begins with "/api/", so Guard asks for the token here too.
        server_.Get("/api/events",
                    [this](const httplib::Request&, httplib::Response& r) { Events(r); });
        // Started last, when the members and routes that Poll and the server rely on are in place.
        poller_ = std::thread([this] { Poll(); });
    }

    // The poller uses the connections and the live state, so it must have ended before the members
    // are destroyed.
    ~Impl() {
        Stop();
        if (poller_.joinable())
            poller_.join();
    }

    // Must come before Run, which listens on the socket bound here. With port 0 the system picks a
    // free port, and the return value is the one to show the user.
    int Bind() {
        if (settings_.port == 0) {
            const int port = server_.bind_to_any_port(settings_.host);
            if (port < 0)
                throw std::runtime_error(fmt::format("cannot listen on {}", settings_.host));
            return port;
        }
        if (!server_.bind_to_port(settings_.host, settings_.port))
            throw std::runtime_error(
                fmt::format("cannot listen on {}:{}", settings_.host, settings_.port));
        return settings_.port;
    }

    void Run() { server_.listen_after_bind(); }

    void Stop() {
        {
            // Set under live_mutex_, so a thread that has just tested stopping_ and is about to
            // sleep cannot miss the wake-up.
            std::lock_guard lock(live_mutex_);
            stopping_ = true;
        }
        // Wakes the feeds first: each one holds a worker, and the server can finish only when its
        // workers return.
        live_changed_.notify_all();
        server_.stop();
    }

  private:
    // Every request: a bounded query, only GET or HEAD, and the token for the API.
    httplib::Server::HandlerResponse Guard(const httplib::Request& q, httplib::Response& r) {
        // Handled ends the request with this answer; Unhandled, at the end of Guard, lets it go on
        // to its route.
        const auto refuse = [&](int status, const std::string& why) {
            r.status = status;
            r.set_content(Json{{"error", why}}.dump(), "application/json");
            return httplib::Server::HandlerResponse::Handled;
        };
        if (q.method != "GET" && q.method != "HEAD")
            return refuse(405, "the dashboard only reads");
        std::size_t query = 0;
        for (const auto& [key, value] : q.params)
            query += key.size() + value.size();
        if (query > kLongestQuery)
            return refuse(414, "the query is too long");
        // Without a token in the settings the API is open to every request that reaches the
        // server.
        if (settings_.token && q.path.rfind("/api/", 0) == 0 &&
            !SameToken(OfferedToken(q), *settings_.token))
            return refuse(401, "this dashboard needs its access token");
        return httplib::Server::HandlerResponse::Unhandled;
    }

    void Static(const char* path, const char* file, const char* type) {
        server_.Get(path, [this, file, type](const httplib::Request&, httplib::Response& r) {
            SendFile(r, settings_.web / file, type);
        });
    }

    static void SendFile(httplib::Response& r, const std::filesystem::path& file,
                         const char* type) {
        // Read anew for each request, so a replaced file is served without a restart.
        std::string text = FileText(file);
        if (text.empty()) {
            r.status = 404;
            r.set_content(fmt::format("{} is not installed", file.filename().string()),
                          "text/plain; charset=utf-8");
            return;
        }
        r.set_content(std::move(text), type);
    }

    // Wraps a view so that its exceptions become JSON answers: a StoreError gives 503, an
    // invalid_argument 400 with its message. A view reports a bad parameter by throwing
    // invalid_argument; other exceptions pass to the HTTP library.
    void Api(const char* path, std::function<Json(const httplib::Request&)> view) {
        server_.Get(path,
                    [view = std::move(view)](const httplib::Request& q, httplib::Response& r) {
                        r.set_header("Cache-Control", "no-store");
                        try {
                            r.set_content(line::JsonText(view(q)), "application/json");
                        } catch (const store::StoreError& e) {
                            r.status = 503;
                            r.set_content(Json{{"error", e.what()}}.dump(), "application/json");
                        } catch (const std::invalid_argument& e) {
                            r.status = 400;
                            r.set_content(Json{{"error", e.what()}}.dump(), "application/json");
                        }
                    });
    }

    // The poller and the workers share one connection, so its reads take turns.
    std::vector<store::SocketState> ReadSockets() {
        std::lock_guard lock(sockets_mutex_);
        return store::ReadSocketStates(*sockets_);
    }

    Json Live() {
        return LiveJson(ReadSockets(), std::chrono::system_clock::now(), settings_.alarms);
    }

    Json Alarms() {
        // The sockets are read, and their lock released, before records_mutex_ is taken, so the
        // two are not held together.
        const std::vector<store::SocketState> sockets = ReadSockets();
        std::lock_guard lock(records_mutex_);
        return AlarmsJson(*records_, sockets, records_->ListSeries(),
                          std::chrono::system_clock::now(), settings_.alarms);
    }

    // A report of a large store takes a while: every browser that asks within a few seconds
    // gets the same one, so their number does not multiply the store's work.
    Json CachedReport(const httplib::Request& q) {
        std::string key;
        // The separators keep names and values apart, so "ab" with "c" and "a" with "bc" give
        // different keys.
        for (const auto& [name, value] : q.params)
            key += name + '\x1f' + value + '\x1e';
        // Taken before the lock, so time spent waiting does not count. A browser that asks 2 s
        // after another and waits 8 s for that report still gets it, since 2 s is less than
        // kReportKept.
        const auto now = std::chrono::steady_clock::now();
        // Held while the report is made: a second request for the same key waits and then finds it
        // in reports_. Requests for other reports wait as well. If Report throws, nothing is
        // stored and the next request tries again.
        std::lock_guard lock(report_mutex_);
        const auto found = reports_.find(key);
        if (found != reports_.end() && now - found->second.first < kReportKept)
            return found->second.second;
        Json report = Report(q);
        // Emptying the whole map bounds its memory without tracking ages; the cost is that reports
        // still fresh are made again. `found` is not valid after this.
        if (reports_.size() >= kReportsKept)
            reports_.clear();
        reports_[key] = {now, report};
        return report;
    }

    Json Report(const httplib::Request& q) {
        // One moment for both ends, so "since" and "until" are measured from the same time.
        const auto now = std::chrono::system_clock::now();
        store::ReportFilter filter;
        if (q.has_param("since"))
            filter.since = line::ParseReportTime("since", q.get_param_value("since"), now);
        if (q.has_param("until"))
            filter.until = line::ParseReportTime("until", q.get_param_value("until"), now);
        if (q.has_param("project"))
            filter.project = q.get_param_value("project");
        if (q.has_param("series"))
            filter.series = q.get_param_value("series");
        // Simulated records are left out unless the request says exactly include_simulated=1.
        filter.excludeSimulated = q.get_param_value("include_simulated") != "1";
        std::vector<store::Grouping> by;
        std::string list = q.get_param_value("by");
        // For "day,hour" `at` goes 0, 4, 9: the names are [0,3) and [4,8), and 9 is past the size
        // of 8. At the last name find gives npos, which min turns into the size. An empty list
        // gives no grouping.
        for (std::size_t at = 0; !list.empty() && at <= list.size();) {
            const std::size_t end = std::min(list.find(',', at), list.size());
            const std::string name = list.substr(at, end - at);
            const std::optional<store::Grouping> g = store::GroupingNamed(name);
            if (!g)
                throw std::invalid_argument(fmt::format(
                    "report: by={} is no grouping (programmer, station, operator, channel, day, "
                    "hour)",
                    name));
            by.push_back(*g);
            at = end + 1;
        }
        // Taken only once the parameters are parsed, so a bad request does not wait for the store.
        std::lock_guard lock(records_mutex_);
        return line::ReportJson(*records_, filter, by, settings_.alarms.failingBoards);
    }

    // One reader of the sockets' table for every live feed: it keeps the latest document and
    // wakes the feeds when it changes.
    void Poll() {
        // Made on this thread, so a slow connection to the server delays neither the constructor
        // nor the first pages.
        ChangeListener listener(settings_.storeLocation);
        std::unique_lock lock(live_mutex_);
        while (!stopping_) {
            // The store is read without the lock, so feeds can send and Stop can proceed while a
            // read takes long.
            lock.unlock();
            std::string text;
            std::string compared;  // the document without its time
            try {
                Json live = Live();
                text = line::JsonText(live);
                // The time differs at each read; left in, it would make every pass look like a
                // change and wake every feed.
                live.erase("now");
                compared = line::JsonText(live);
            } catch (const std::exception& e) {
                // An exception must not end the thread. The error goes to the feeds as the live
                // document, once for as long as its text stays the same.
                text = compared = Json{{"error", e.what()}}.dump();
            }
            lock.lock();
            // live_compared_ starts empty, which no document equals, so the first pass always
            // publishes version 1.
            if (compared != live_compared_) {
                live_compared_ = std::move(compared);
                live_text_ = std::move(text);
                ++live_version_;
                live_changed_.notify_all();
            }
            // Asked on each pass, because a listener whose connection breaks stops listening, and
            // the timed wait below then takes over.
            if (listener.Listening()) {
                // Woken by a station's write, or at the end of the period for the heartbeats'
                // age; Stop is seen within one period.
                lock.unlock();
                listener.Wait(settings_.poll);
                lock.lock();
            } else {
                // Only stopping_ ends this wait early; being woken by other use of live_changed_
                // does not shorten the period.
                live_changed_.wait_for(lock, settings_.poll, [&] { return stopping_; });
            }
        }
    }

    void Events(httplib::Response& r) {
        r.set_header("Cache-Control", "no-store");
        // The library calls the provider again and again on the connection's worker, so each open
        // feed occupies one worker until it ends. settings_.connections must therefore leave room
        // for ordinary requests beside the feeds.
        r.set_chunked_content_provider(
            "text/event-stream",
            [this, seen = std::uint64_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                std::string event;
                {
                    std::unique_lock lock(live_mutex_);
                    // A comment now and then keeps the connection and finds a closed one.
                    live_changed_.wait_for(lock, std::chrono::seconds(10),
                                           [&] { return stopping_ || live_version_ != seen; });
                    if (stopping_)
                        return false;
                    if (live_version_ != seen) {
                        // A slow feed skips what it missed: if the version went from 3 to 5 since
                        // its last event, it sends only the document of version 5.
                        seen = live_version_;
                        event = "event: live\ndata: " + live_text_ + "\n\n";
                    } else {
                        event = ": still here\n\n";
                    }
                }
                // Written after the lock is released, so a slow browser holds up neither the
                // poller nor the other feeds. A failed write returns false, which ends the stream.
                return sink.write(event.data(), event.size());
            });
    }

    ServeSettings settings_;
    httplib::Server server_;
    // Guards records_, which the series, history, alarm and report views share.
    std::mutex records_mutex_;
    std::unique_ptr<store::RecordStore> records_;
    static constexpr std::chrono::seconds kReportKept{5};
    static constexpr std::size_t kReportsKept = 32;
    std::mutex report_mutex_;
    std::map<std::string, std::pair<std::chrono::steady_clock::time_point, Json>> reports_;
    std::mutex sockets_mutex_;
    // A connection apart from records_, so the live document does not wait for a long report that
    // holds records_mutex_.
    std::unique_ptr<store::SqlConnection> sockets_;
    // Guards live_text_, live_compared_, live_version_ and stopping_; live_changed_ is waited on
    // with it.
    std::mutex live_mutex_;
    std::condition_variable live_changed_;
    std::string live_text_;
    std::string live_compared_;
    // Grows by one with each published document; 0 means none yet.
    std::uint64_t live_version_ = 0;
    bool stopping_ = false;
    std::thread poller_;
};

DashboardServer::DashboardServer(ServeSettings settings)
    : impl_(std::make_unique<Impl>(std::move(settings))) {}
// Defined here, where Impl is complete, so the header needs neither its members nor the HTTP
// library.
DashboardServer::~DashboardServer() = default;
int DashboardServer::Bind() {
    return impl_->Bind();
}
void DashboardServer::Run() {
    impl_->Run();
}
void DashboardServer::Stop() {
    impl_->Stop();
}

}  // namespace tavox::dashboard
