// SPDX-License-Identifier: GPL-3.0-or-later
// What market-sim costs per page beyond HTTP itself: a search page (40 of ~200 results from
// 4,000 titles) and a list page of a 2,000-item seller, each beside a fixed body of the same
// size served by the same simulator (the floor), fetched in turns in the same run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "support/MarketSimProcess.h"

namespace {

using sorvane::test::MarketSimProcess;
using sorvane::test::TempDir;

const char* kKinds[] = {"连衣裙", "衬衫", "卫衣",   "风衣",   "半身裙", "毛衣", "牛仔裤",
                        "羽绒服", "西装", "阔腿裤", "针织衫", "马甲",   "短裤", "大衣",
                        "夹克",   "背心", "套装",   "睡衣",   "围巾",   "帽子"};

// Builds 4,000 titles: 2,000 seller items take kind i % 20, and 2,000 filler items take kind (i *
// 7) % 20. Since 7 and 20 share no factor, each of the 20 kinds appears 100 times in each half, so
// any one kind is in 200 titles.
nlohmann::json Catalog() {
    nlohmann::json items = nlohmann::json::array(), filler = nlohmann::json::array();
    for (int i = 0; i < 2000; ++i) {
        // Seller ids start at 520000000000 and filler ids at 710000000000, so for i below 2,000
        // the two ranges never overlap.
        items.push_back({{"id", std::to_string(520000000000LL + i)},
                         {"title", std::string("店主自营新款") + kKinds[i % 20] + "女装第" +
                                       std::to_string(i) + "号"}});
        filler.push_back({{"id", std::to_string(710000000000LL + i)},
                          {"title", std::string("同城热卖") + kKinds[(i * 7) % 20] + "精选"}});
    }
    // The seller's name and password must match the form fields that LoginCookie posts.
    return {{"sellers", {{{"name", "bench"}, {"password", "pw"}, {"items", items}}}},
            {"filler", filler}};
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// Counts the body bytes without keeping them. Returning size * n tells curl that everything was
// taken; a smaller value would make curl fail the transfer.
std::size_t Sink(char*, std::size_t size, std::size_t n, void* out) {
    *static_cast<std::size_t*>(out) += size * n;
    return size * n;
}

// One keep-alive handle in origin form; returns the body size.
class Client {
public:
    explicit Client(const MarketSimProcess& sim) : base_(sim.url()), curl_(curl_easy_init()) {
        // An empty proxy string makes libcurl ignore proxy environment variables, so requests go
        // straight to the simulator.
        curl_easy_setopt(curl_.get(), CURLOPT_PROXY, "");
        curl_easy_setopt(curl_.get(), CURLOPT_WRITEFUNCTION, Sink);
        curl_easy_setopt(curl_.get(), CURLOPT_WRITEDATA, &bytes_);
    }
    std::size_t Get(const std::string& host, const std::string& path,
                    const std::string& cookie = {}) {
        const std::string url = base_ + path;
        // The URL always points at the simulator's base, and this Host header tells it which site
        // is being asked for.
        curl_slist* headers = curl_slist_append(nullptr, ("Host: " + host).c_str());
        if (!cookie.empty()) headers = curl_slist_append(headers, ("Cookie: " + cookie).c_str());
        curl_easy_setopt(curl_.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl_.get(), CURLOPT_HTTPHEADER, headers);
        bytes_ = 0;
        const bool ok = curl_easy_perform(curl_.get()) == CURLE_OK;
        curl_slist_free_all(headers);
        // A failed fetch ends the whole run rather than report a byte count of zero.
        if (!ok) std::abort();
        return bytes_;
    }
    std::string LoginCookie() {
        std::string header;
        curl_easy_setopt(curl_.get(), CURLOPT_POSTFIELDS, "TPL_username=bench&TPL_password=pw");
        curl_easy_setopt(
            curl_.get(), CURLOPT_HEADERFUNCTION,
            +[](char* d, std::size_t s, std::size_t n, void* out) {
                static_cast<std::string*>(out)->append(d, s * n);
                return s * n;
            });
        curl_easy_setopt(curl_.get(), CURLOPT_HEADERDATA, &header);
        Get("login.market.test", "/member/login.jhtml");
        curl_easy_setopt(curl_.get(), CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl_.get(), CURLOPT_HEADERFUNCTION, nullptr);
        // Returns "market_session=..." up to the next ';', or an empty string if the response set
        // no such cookie.
        const std::size_t at = header.find("market_session=");
        return at == std::string::npos ? std::string()
                                       : header.substr(at, header.find(';', at) - at);
    }

private:
    std::string base_;
    std::unique_ptr<CURL, CurlDeleter> curl_;
    std::size_t bytes_ = 0;
};

// "卫衣" escaped: about 200 of the 4,000 titles hold it.
const std::string kSearch = "/search?q=%CE%C0%D2%C2&s=80";
const std::string kList = "/auction/goods/goods_on_sale.htm?page=50";

struct Setup {
    TempDir dir;
    std::unique_ptr<MarketSimProcess> sim;
    std::string cookie;
    Setup() {
        // First find the page sizes, then serve a fixed body of each size beside the pages.
        nlohmann::json catalog = Catalog();
        sorvane::test::WriteFile(dir.path() + "c.json", catalog.dump());
        std::size_t searchSize = 0, listSize = 0;
        {
            // A throwaway instance measures the two page sizes. It stops at the end of this block,
            // before the real instance starts.
            MarketSimProcess probe({"--catalog", dir.path() + "c.json"});
            Client c(probe);
            const std::string cookie = c.LoginCookie();
            searchSize = c.Get("s.market.test", kSearch);
            listSize = c.Get("seller.market.test", kList, cookie);
        }
        // The second catalog adds two paths whose bodies are 'a' repeated to the measured page
        // sizes.
        catalog["faults"] = {
            {{"path", "/floor-search"}, {"body", std::string(searchSize, 'a')}},
            {{"path", "/floor-list"}, {"body", std::string(listSize, 'a')}},
        };
        sorvane::test::WriteFile(dir.path() + "c.json", catalog.dump());
        sim = std::make_unique<MarketSimProcess>(
            std::vector<std::string>{"--catalog", dir.path() + "c.json"});
        // Logs in against the instance the benchmarks will use.
        cookie = Client(*sim).LoginCookie();
    }
};

// The function-local static builds the catalog and both processes once, on first use, and both
// benchmarks share them.
Setup& Shared() {
    static Setup setup;
    return setup;
}

// Each iteration fetches the page and then its floor on one keep-alive handle. For example, 1,000
// iterations taking 0.5 s of page time and 0.2 s of floor time give page_us 500, floor_us 200 and
// page_of_floor 2.5.
void Compare(benchmark::State& state, const std::string& host, const std::string& path,
             const std::string& floorPath, bool withCookie) {
    Setup& s = Shared();
    if (!s.sim->ok()) {
        state.SkipWithError("market-sim did not start");
        return;
    }
    Client client(*s.sim);
    // Only the seller's list page is fetched with the session cookie.
    const std::string cookie = withCookie ? s.cookie : std::string();
    double pageSeconds = 0, floorSeconds = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        bytes = client.Get(host, path, cookie);
        auto t1 = std::chrono::steady_clock::now();
        client.Get("item.market.test", floorPath);
        auto t2 = std::chrono::steady_clock::now();
        pageSeconds += std::chrono::duration<double>(t1 - t0).count();
        floorSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const auto n = static_cast<double>(state.iterations());
    // page_bytes holds the size from the last iteration only.
    state.counters["page_bytes"] = static_cast<double>(bytes);
    state.counters["page_us"] = pageSeconds / n * 1e6;
    state.counters["floor_us"] = floorSeconds / n * 1e6;
    state.counters["page_of_floor"] = pageSeconds / floorSeconds;
}

void BM_SearchPage(benchmark::State& state) {
    Compare(state, "s.market.test", kSearch, "/floor-search", false);
}
void BM_ListPageOf2000(benchmark::State& state) {
    Compare(state, "seller.market.test", kList, "/floor-list", true);
}

// Real time is used because the serving work runs in another process, not in this thread's CPU
// time.
BENCHMARK(BM_SearchPage)->UseRealTime();
BENCHMARK(BM_ListPageOf2000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
