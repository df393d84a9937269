// qel-liveview: the add-on's live view text outside the game.
//
//   qel-liveview write --capture FILE --request QUERY [--now MS] [--out FILE]
//       Applies a capture of forward records (as qel-sandbox --capture records it) to a fresh live
//       engine and prints the live view text for the request. QUERY takes the keys of the
//       companion's GET path ("tab=dmg&metric=dps&scope=boss&fight=g&player=...", see
//       apply_view_request_query); --now is the tick of the build, by default the last entry's.
//       --companion VERSION writes the text as the companion program serves it: the "X" "local"
//       record, which makes a text the add-on's own, gives way to a "PV" record with the protocol
//       version, so the add-on shows it as the program's (tools/companion_server.py serves it).
//   qel-liveview parse [FILE] [--out FILE]
//       Parses a live view text (standard input without FILE) and prints a canonical dump of the
//       model, one member or row per line.
//
// Standard output is a text stream on Windows (LF becomes CR LF there); --out writes the bytes
// exactly.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "feed/live_engine.h"
#include "liveview/live_view_parser.h"
#include "liveview/live_view_writer.h"
#include "platform/files.h"
#include "tools/livetext/capture.h"
#include "tools/livetext/model_dump.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: qel-liveview write --capture FILE --request QUERY [--now MS] [--companion VERSION] [--out FILE]\n"
                         "       qel-liveview parse [FILE] [--out FILE]\n");
    return 2;
}

bool emit(const std::string& out_path, const std::string& data)
{
    if (out_path.empty())
        return std::fwrite(data.data(), 1, data.size(), stdout) == data.size();
    FILE* f = platform::open_file(out_path, "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

bool read_all(FILE* f, std::string& out)
{
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    return !std::ferror(f);
}

// The add-on's text as the companion serves it: the protocol version in place of the "X" "local"
// line (the writer's second, so "PV" never stands on the first line, where the add-on does not
// look for it).
std::string as_companion_text(const std::string& text, const char* version)
{
    static const std::string local_line = "\nX\tlocal\n";
    const std::string pv_line = std::string("\nPV\t") + version + "\n";
    std::string out = text;
    const size_t at = out.find(local_line);
    if (at != std::string::npos)
        out.replace(at, local_line.size(), pv_line);
    return out;
}

int run_write(const std::string& capture_path, const std::string& query, const char* now_text,
              const char* companion_version, const std::string& out_path)
{
    std::string bytes;
    if (!platform::read_file(capture_path, bytes)) {
        std::fprintf(stderr, "qel-liveview: cannot read %s\n", capture_path.c_str());
        return 1;
    }
    std::vector<CaptureEntry> entries;
    if (!read_capture(bytes, entries))
        std::fprintf(stderr, "qel-liveview: %s ends inside an entry; the rest is left out\n", capture_path.c_str());

    init_statistics_globals();
    create_live_engine();
    size_t records = 0;
    for (const CaptureEntry& e : entries)
        records += for_each_capture_record(e.records, [&](const uint8_t* r, size_t n) { ingest_record(r, n, e.tick_ms); });

    ViewRequest request;
    apply_view_request_query(query, request);
    const uint64_t now = now_text ? std::strtoull(now_text, nullptr, 10) : (entries.empty() ? 0 : entries.back().tick_ms);
    std::string text = build_live_view_text(request, now);
    destroy_live_engine();
    if (companion_version)
        text = as_companion_text(text, companion_version);
    std::fprintf(stderr, "qel-liveview: %zu entries, %zu records, text of %zu bytes at tick %llu\n", entries.size(),
                 records, text.size(), static_cast<unsigned long long>(now));
    return emit(out_path, text) ? 0 : 1;
}

int run_parse(const std::string& in_path, const std::string& out_path)
{
    std::string text;
    if (in_path.empty()) {
        if (!read_all(stdin, text))
            return 1;
    } else if (!platform::read_file(in_path, text)) {
        std::fprintf(stderr, "qel-liveview: cannot read %s\n", in_path.c_str());
        return 1;
    }
    LiveViewModel model;
    parse_live_view_text(text, model);
    return emit(out_path, dump_live_view_model(model)) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    std::string capture, query, out, in;
    const char* now = nullptr;
    const char* companion = nullptr;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--capture" && has_value) capture = argv[++i];
        else if (a == "--request" && has_value) query = argv[++i];
        else if (a == "--now" && has_value) now = argv[++i];
        else if (a == "--out" && has_value) out = argv[++i];
        else if (a == "--companion" && has_value && command == "write") companion = argv[++i];
        else if (command == "parse" && in.empty() && a.rfind("--", 0) != 0) in = a;
        else return usage();
    }
    if (command == "write" && !capture.empty())
        return run_write(capture, query, now, companion, out);
    if (command == "parse")
        return run_parse(in, out);
    return usage();
}
