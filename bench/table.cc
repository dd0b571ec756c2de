// vorn_bench --table DIR: the Markdown table of one run of bench/run.sh, with
// the targets and whether each is met.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using Json = nlohmann::json;

Json ReadJson(const std::string& path) {
  std::ifstream in(path);
  if (!in) return Json();
  try {
    return Json::parse(in);
  } catch (const std::exception&) {
    return Json();
  }
}

std::string Fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

std::string Ms(double ms) { return ms >= 100 ? Fixed(ms, 0) : ms >= 10 ? Fixed(ms, 1) : Fixed(ms, 2); }

std::string Mib(double kb) { return Fixed(kb / 1024.0, 1); }

struct Figure {
  double ms = 0;
  double objects = 0;
};

}  // namespace

// The IPC-2581 import of each size's design written as an IPC-2581 file:
// vorn import's time and peak beside the reader alone (no database written)
// and expat alone with empty handlers, the floor under any expat reader.
static void IpcImportSection(const std::string& dir, const Json& sizes) {
  std::printf("\nIPC-2581 import (vorn import of each design written as IPC-2581 with its geometry; target: "
              "≥ 150 MB/s of XML, peak ≤ max(file size, 64 MiB)):\n\n");
  std::string rows;
  double fastestExpat = 0, worstShare = 1e300;  // MB/s; the import's rate / expat's
  for (const Json& s : sizes) {
    const long n = s.get<long>();
    const Json r = ReadJson(dir + "/ipc_" + std::to_string(n) + ".json");
    if (!r.is_object() || r.value("bytes", 0.0) <= 0 || r.value("import_ms", 0.0) <= 0) continue;
    const double bytes = r.value("bytes", 0.0), ms = r.value("import_ms", 0.0), kb = r.value("peak_kb", 0.0);
    const double rate = bytes / 1e6 / (ms / 1e3);
    const double limitMib = std::max(bytes / 1048576.0, 64.0);
    const bool met = r.value("exit", -1) == 0 && rate >= 150 && kb > 0 && kb / 1024 <= limitMib;
    const double expat = r.value("expat_mb_s", 0.0);
    if (expat > 0) {
      fastestExpat = std::max(fastestExpat, expat);
      worstShare = std::min(worstShare, rate / expat);
    }
    char line[512];
    std::snprintf(line, sizeof line, "| %ld | %.0f | %.1f | %.0f | %s | %.0f | %.1f | %.1f | %.0f | %.0f | %s |\n", n,
                  r.value("pins", 0.0), bytes / 1e6, r.value("pins", 0.0) > 0 ? bytes / r.value("pins", 0.0) : 0.0,
                  Ms(ms).c_str(), rate, kb / 1024, limitMib, r.value("read_mb_s", 0.0), r.value("expat_mb_s", 0.0),
                  met ? "yes" : "**no**");
    rows += line;
  }
  if (rows.empty()) {
    std::printf("not available: no IPC-2581 run\n");
    return;
  }
  std::printf("| components | pins | file MB | B/pin | import ms | MB/s | peak MiB | peak limit MiB | reader alone MB/s "
              "| expat alone MB/s | met |\n|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|:-:|\n%s",
              rows.c_str());
  std::printf("\nImport: the whole command (file read, design built, database and its image written), the file in "
              "the page cache. Reader alone: the file read into the design model without writing it. Expat alone: the "
              "same file through expat with namespaces and empty handlers, read 1 MiB at a time.\n");
  if (fastestExpat > 0 && fastestExpat < 150)
    std::printf("\nExpat alone reads at most %.0f MB/s here: no expat reader can reach 150 MB/s on this machine; the "
                "import runs at %.0f%% of expat's rate or better.\n",
                fastestExpat, worstShare * 100);
}

int Table(const std::string& dir) {
  const Json sizes = ReadJson(dir + "/sizes.json");
  if (!sizes.is_array() || sizes.empty()) {
    std::fprintf(stderr, "vorn_bench: no sizes.json in %s\n", dir.c_str());
    return 1;
  }
  // size -> benchmark name -> figure
  std::map<long, std::map<std::string, Figure>> figures;
  std::map<long, std::map<std::string, Json>> peaks;
  for (const Json& s : sizes) {
    const long n = s.get<long>();
    const Json run = ReadJson(dir + "/bench_" + std::to_string(n) + ".json");
    for (const Json& b : run.value("benchmarks", Json::array())) {
      Figure f;
      const double scale = b.value("scale", 1.0);
      f.ms = b.value("real_time", 0.0) * scale;
      f.objects = b.value("objects", 0.0);
      // "task/variant", without the suffixes the run adds.
      std::string name = b.value("run_name", b.value("name", ""));
      const size_t slash = name.find('/');
      if (slash != std::string::npos) name = name.substr(0, name.find('/', slash + 1));
      figures[n][name] = f;
    }
    for (const char* mode : {"library", "image", "floor", "sqlite"})
      peaks[n][mode] = ReadJson(dir + "/peak_" + std::to_string(n) + "_" + mode + ".json");
  }
  const long smallest = sizes.front().get<long>(), largest = sizes.back().get<long>();
  const auto nsPer = [](const Figure& f) { return f.objects > 0 ? f.ms * 1e6 / f.objects : 0.0; };

  // Each task through the library, built from the database ("library") and
  // mapped from the image ("image"), beside its floor. Open and select: the
  // floor is every value of the file read once without SQLite's mutex; the
  // SQLite column has the same read with the mutex.
  struct Task {
    const char* key;
    const char* variant;
    const char* title;
    const char* floor;
    const char* sqlite;
  } const tasks[] = {
      {"open", "library", "open and select", "rowsfree", "rows"},
      {"open", "image", "open and select, image", "rowsfree", "rows"},
      {"typical", "library", "typical request", "floor", "sqlite"},
      {"typical", "image", "typical request, image", "floor", "sqlite"},
      {"walk", "library", "full walk", "floor", "sqlite"},
      {"walk", "image", "full walk, image", "floor", "sqlite"},
      {"find", "library", "FindENet, every net", "floor", "sqlite"},
      {"find", "image", "FindENet, every net, image", "floor", "sqlite"},
  };
  const auto name = [](const Task& t, const char* variant) { return std::string(t.key) + "/" + variant; };
  std::printf("| task | components | objects | library ms | floor ms | SQLite ms | library / floor | SQLite / floor "
              "| library ns/object | floor ns/object |\n");
  std::printf("|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
  for (const Task& t : tasks) {
    for (const Json& s : sizes) {
      const long n = s.get<long>();
      auto& fig = figures[n];
      if (!fig.count(name(t, t.variant))) continue;
      const Figure lib = fig[name(t, t.variant)];
      const Figure flo = fig[name(t, t.floor)];
      const bool hasSql = t.sqlite != nullptr && fig.count(name(t, t.sqlite));
      const Figure sql = hasSql ? fig[name(t, t.sqlite)] : Figure();
      const std::string sqlMs = hasSql ? (std::string(t.key) == "find" ? "~" : "") + Ms(sql.ms) : "—";
      std::printf("| %s | %ld | %.0f | %s | %s | %s | %s | %s | %s | %s |\n", t.title, n, lib.objects, Ms(lib.ms).c_str(),
                  Ms(flo.ms).c_str(), sqlMs.c_str(), flo.ms > 0 ? Fixed(lib.ms / flo.ms, 3).c_str() : "—",
                  hasSql && flo.ms > 0 ? Fixed(sql.ms / flo.ms, 2).c_str() : "—", Fixed(nsPer(lib), 1).c_str(),
                  Fixed(nsPer(flo), 1).c_str());
    }
  }
  std::printf("\nOpen and select: the floor is every value of the file read once with SQLite, one column call per "
              "value, without SQLite's mutex; the SQLite column has the same read with it. FindENet through "
              "SQLite (~): the file has no index on names, so each lookup scans the table; 200 lookups are timed "
              "and scaled to every net. SQLite times include opening the file. Objects: rows for open and select, "
              "else the objects and constraints visited. The floors of the other tasks are the same reads on the "
              "database library's loaded model without wrappers.\n");

  // Memory: peak resident after open and select, then peak resident and
  // private (anonymous) memory after the typical request and a full walk.
  const auto kb = [&](long n, const char* mode, const char* field) { return peaks[n][mode].value(field, 0.0); };
  const auto pinsOf = [&](long n) { return peaks[n]["library"].value("pins", 0.0); };
  const auto perPin = [&](long n, const char* mode, const char* field) {
    return pinsOf(n) > 0 ? kb(n, mode, field) * 1024 / pinsOf(n) : 0.0;
  };
  std::printf("\nMemory, one process per size and way (MiB; B/pin in brackets): peak after open and select, peak "
              "and private after the typical request and a full walk; the image file:\n");
  std::printf("\n| components | pins | database: open peak | database: walk peak | database: walk private "
              "| image: open peak | image: walk peak | image: walk private | image file |\n");
  std::printf("|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
  for (const Json& s : sizes) {
    const long n = s.get<long>();
    const auto cell = [&](const char* mode, const char* field) {
      return Mib(kb(n, mode, field)) + " (" + Fixed(perPin(n, mode, field), 0) + ")";
    };
    const double imageBytes = peaks[n]["image"].value("image_bytes", 0.0);
    std::printf("| %ld | %.0f | %s | %s | %s | %s | %s | %s | %s (%s) |\n", n, pinsOf(n),
                cell("library", "open_hwm_kb").c_str(), cell("library", "walk_hwm_kb").c_str(),
                cell("library", "walk_anon_kb").c_str(), cell("image", "open_hwm_kb").c_str(),
                cell("image", "walk_hwm_kb").c_str(), cell("image", "walk_anon_kb").c_str(),
                Mib(imageBytes / 1024).c_str(), pinsOf(n) > 0 ? Fixed(imageBytes / pinsOf(n), 0).c_str() : "—");
  }
  std::printf("\nThe floor's peak (the model loaded, the typical request): %s MiB; SQLite's query: %s MiB, on %ld "
              "components.\n",
              Mib(kb(largest, "floor", "peak_kb")).c_str(), Mib(kb(largest, "sqlite", "peak_kb")).c_str(), largest);

  // vorn import of each size's description: its time, peak resident memory
  // and the description's bytes per second.
  std::map<long, Json> imports;
  for (const Json& s : sizes) {
    const long n = s.get<long>();
    const Json imp = ReadJson(dir + "/import_" + std::to_string(n) + ".json");
    if (imp.is_object() && imp.value("ms", 0.0) > 0) imports[n] = imp;
  }
  const auto importPerPin = [&](long n) {
    return pinsOf(n) > 0 ? imports[n].value("kb", 0.0) * 1024 / pinsOf(n) : 0.0;
  };
  if (!imports.empty()) {
    std::printf("\nvorn import of the same designs' descriptions (database and image written):\n\n");
    std::printf("| components | pins | description MB | time s | MB/s | peak MiB | peak B/pin |\n");
    std::printf("|--:|--:|--:|--:|--:|--:|--:|\n");
    for (const auto& [n, imp] : imports) {
      const double mb = imp.value("bytes", 0.0) / 1e6, seconds = imp.value("ms", 0.0) / 1000;
      std::printf("| %ld | %.0f | %s | %s | %s | %s | %s |\n", n, pinsOf(n), Fixed(mb, 1).c_str(),
                  Fixed(seconds, 2).c_str(), Fixed(mb / seconds, 1).c_str(), Mib(imp.value("kb", 0.0)).c_str(),
                  Fixed(importPerPin(n), 0).c_str());
    }
  }

  // Linear growth keeps the cost of one object the same at every size.
  std::printf("\nGrowth from %ld to %ld components (per object; 1.00 is linear):\n\n", smallest, largest);
  std::printf("| figure | library | floor | SQLite |\n|---|--:|--:|--:|\n");
  for (const Task& t : tasks) {
    const auto growth = [&](const char* variant) -> std::string {
      if (variant == nullptr) return "—";
      const std::string key = name(t, variant);
      if (!figures[smallest].count(key) || !figures[largest].count(key)) return "—";
      const double a = nsPer(figures[smallest][key]), b = nsPer(figures[largest][key]);
      return a > 0 ? Fixed(b / a, 2) : "—";
    };
    std::printf("| %s, time per object | %s | %s | %s |\n", t.title, growth(t.variant).c_str(), growth(t.floor).c_str(),
                growth(t.sqlite).c_str());
  }

  // The targets, on the largest design unless they say otherwise.
  auto& big = figures[largest];
  const auto ratio = [&](const char* a, const char* b) { return big[b].ms > 0 ? big[a].ms / big[b].ms : 0.0; };
  std::printf("\nTargets on %ld components:\n\n| target | measured | met |\n|---|--:|:-:|\n", largest);
  const auto row = [](const std::string& what, double v, bool met, int digits = 2) {
    std::printf("| %s | %s | %s |\n", what.c_str(), Fixed(v, digits).c_str(), met ? "yes" : "**no**");
  };
  const double openRatio = ratio("open/image", "open/library");
  row("image: open and select / built from the database ≤ 0.001", openRatio, openRatio <= 0.001, 5);
  const double openSmall = figures[smallest]["open/image"].ms;
  const double openGrowth = openSmall > 0 ? big["open/image"].ms / openSmall : 0.0;
  row("image: open and select at " + std::to_string(largest) + " / at " + std::to_string(smallest) + " ≤ 2",
      openGrowth, openGrowth > 0 && openGrowth <= 2);
  double worstOpenPeak = 0;
  for (const Json& s : sizes) worstOpenPeak = std::max(worstOpenPeak, kb(s.get<long>(), "image", "open_hwm_kb") / 1024);
  row("image: peak resident after open and select, every size, MiB < 16", worstOpenPeak, worstOpenPeak < 16, 1);
  const double anonPerPin = perPin(largest, "image", "walk_anon_kb");
  row("image: private memory after a full walk, B/pin ≤ 40", anonPerPin, anonPerPin <= 40, 0);
  const double filePerPin = pinsOf(largest) > 0 ? peaks[largest]["image"].value("image_bytes", 0.0) / pinsOf(largest) : 0;
  row("image: file B/pin ≤ 200", filePerPin, filePerPin <= 200, 0);
  const double buildRatio = ratio("open/library", "open/rowsfree");
  row("database: open and select / lock-free read of every value ≤ 1.15", buildRatio, buildRatio <= 1.15);
  // Per size: on a small design the process's own baseline (its libraries
  // and SQLite, about 7 MiB) is more than the figure allows by itself.
  for (const Json& s : sizes) {
    const long n = s.get<long>();
    const double buildPeak = perPin(n, "library", "walk_hwm_kb");
    row("database: peak B/pin ≤ 250, " + std::to_string(n) + " components", buildPeak, buildPeak <= 250, 0);
  }
  for (const auto& entry : imports) {
    const double b = importPerPin(entry.first);
    row("vorn import of a description: peak B/pin ≤ 600, " + std::to_string(entry.first) + " components", b, b <= 600, 0);
  }
  for (const char* way : {"library", "image"}) {
    const std::string w = std::string(way) == "library" ? "database" : "image";
    const double typical = ratio((std::string("typical/") + way).c_str(), "typical/floor");
    row(w + ": typical request / floor ≤ 1.5", typical, typical <= 1.5);
    const double walk = ratio((std::string("walk/") + way).c_str(), "walk/floor");
    row(w + ": full walk / floor ≤ 2", walk, walk <= 2);
    const double find = ratio((std::string("find/") + way).c_str(), "find/floor");
    row(w + ": FindENet, every net / floor ≤ 1.5", find, find <= 1.5);
  }
  // vorn diff of the design against a copy with 1% of its values changed; the
  // dump and the report of the design opened through its image, beside the
  // full walk through the image and the time to write the dump's bytes. The
  // rows first, then what they were measured on, so the table stays whole.
  std::string notes;
  char line[512];
  const Json diff = ReadJson(dir + "/diff.json");
  if (diff.is_object() && diff.value("dump_ms", 0.0) > 0) {
    const double r = diff.value("diff_ms", 0.0) / diff.value("dump_ms", 0.0);
    row("vorn diff (1% of values changed) / vorn dump of one side ≤ 1.5", r, r <= 1.5 && diff.value("exit", -1) == 1);
    const double dumpKb = diff.value("dump_kb", 0.0);
    const double diffKb = diff.value("diff_kb", 0.0);
    std::snprintf(line, sizeof line, "\nvorn on %ld components: dump %s ms, diff %s ms (exit %d: %s).\n",
                  diff.value("components", 0L), Ms(diff.value("dump_ms", 0.0)).c_str(),
                  Ms(diff.value("diff_ms", 0.0)).c_str(), diff.value("exit", -1),
                  diff.value("summary", std::string()).c_str());
    notes += line;
    if (dumpKb > 0 && diffKb > 0) {
      // The diff holds two designs open where the dump holds one.
      const double extra = (diffKb - dumpKb) / 1024;
      row("vorn diff peak - vorn dump peak, MiB ≤ 64", extra, extra <= 64, 0);
      std::snprintf(line, sizeof line, "Peak memory: dump %.0f MiB, diff %.0f MiB (diff - dump: %.0f MiB).\n",
                    dumpKb / 1024, diffKb / 1024, extra);
      notes += line;
    }
  }
  const Json command = ReadJson(dir + "/command.json");
  const double walkImage = big["walk/image"].ms;
  if (command.is_object() && walkImage > 0 && command.value("text_ms", 0.0) > 0) {
    const double jsonMs = command.value("json_ms", 0.0), writeMs = command.value("write_ms", 0.0);
    const double r = jsonMs / (walkImage + writeMs);
    row("vorn dump --json / (full walk + writing its bytes), through the image ≤ 2", r, r <= 2);
    const double report = command.value("report_ms", 0.0) / command.value("text_ms", 0.0);
    row("vorn report / vorn dump, through the image ≤ 2", report, report <= 2);
    std::snprintf(line, sizeof line,
                  "Through the image: dump --json %s ms for %.0f MB (peak %.0f MiB; its bytes written again: %s ms), "
                  "dump %s ms, report %s ms (peak %.0f MiB), full walk %s ms.\n",
                  Ms(jsonMs).c_str(), command.value("bytes", 0.0) / 1e6, command.value("json_kb", 0.0) / 1024,
                  Ms(writeMs).c_str(), Ms(command.value("text_ms", 0.0)).c_str(),
                  Ms(command.value("report_ms", 0.0)).c_str(), command.value("report_kb", 0.0) / 1024,
                  Ms(walkImage).c_str());
    notes += line;
  }
  {
    // What no build can go below: the process with the library loaded and a
    // design open through its image, before any of the model is read.
    const double base = kb(smallest, "image", "open_hwm_kb");
    std::snprintf(line, sizeof line,
                  "\nThe process's own baseline: %s MiB with the library loaded and an image open (%s B/pin at %ld "
                  "components), before any of the model is read; on the smallest designs it is more than a "
                  "per-pin target allows by itself.\n",
                  Mib(base).c_str(), Fixed(pinsOf(smallest) > 0 ? base * 1024 / pinsOf(smallest) : 0, 0).c_str(),
                  smallest);
    notes += line;
  }
  std::fputs(notes.c_str(), stdout);

  const Json kicad = ReadJson(dir + "/kicad.json");
  std::printf("\nKiCad peer, whole process to whole process (the kicad-demos video board): KiCad's Python module "
              "loading the board and reading every net, every pad with its net and pin type and every footprint with "
              "its value, against `vorn import` of the board plus a process that opens the imported design and reads "
              "the same; the median of three runs, the largest peak:\n\n");
  if (kicad.is_object() && kicad.contains("pcbnew_ms")) {
    const double pcbnewMs = kicad.value("pcbnew_ms", 0.0);
    const double ourMs = kicad.value("import_ms", 0.0) + kicad.value("read_process_ms", 0.0);
    const double pcbnewMiB = kicad.value("pcbnew_kb", 0.0) / 1024;
    const double ourMiB = std::max(kicad.value("import_kb", 0.0), kicad.value("read_kb", 0.0)) / 1024;
    std::printf("| process | ms | peak MiB |\n|---|--:|--:|\n");
    std::printf("| pcbnew: load and read | %s | %.1f |\n", Ms(pcbnewMs).c_str(), pcbnewMiB);
    std::printf("| vorn import | %s | %.1f |\n", Ms(kicad.value("import_ms", 0.0)).c_str(),
                kicad.value("import_kb", 0.0) / 1024);
    std::printf("| open and read the imported design (open %s ms, read %s ms inside it) | %s | %.1f |\n",
                Ms(kicad.value("open_ms", 0.0)).c_str(), Ms(kicad.value("read_ms", 0.0)).c_str(),
                Ms(kicad.value("read_process_ms", 0.0)).c_str(), kicad.value("read_kb", 0.0) / 1024);
    const double speedup = ourMs > 0 ? pcbnewMs / ourMs : 0;
    const double share = pcbnewMiB > 0 ? ourMiB / pcbnewMiB : 0;
    std::printf("\n| target | measured | met |\n|---|--:|:-:|\n");
    std::printf("| pcbnew / (import + read) >= 10 | %.1f | %s |\n", speedup, speedup >= 10 ? "yes" : "**no**");
    std::printf("| our peak / pcbnew's peak <= 0.1 | %.3f | %s |\n", share, share <= 0.1 ? "yes" : "**no**");
  } else {
    std::printf("not available: %s\n", kicad.is_object() ? kicad.value("why", "unknown").c_str() : "not run");
  }
  IpcImportSection(dir, sizes);
  return 0;
}

