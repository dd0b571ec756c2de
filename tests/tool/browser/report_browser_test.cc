// The report page in a real browser: headless Chromium opens the report of
// the bundled example and of an imported KiCad board, keeps a screenshot of
// each under the build tree, and a script run in the page checks its DOM:
// one stackup band per layer in order, a net table that filters as text is
// typed and sorts when a heading is clicked, the findings of a rules file
// whose links reach their objects, no console errors, and no request leaving
// the page (also checked in Chromium's network log).
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../tool.h"

namespace {

using nlohmann::json;

std::string Chromium() {
  const char* env = std::getenv("VORN_CHROMIUM");
  return env != nullptr && *env != '\0' ? env : "chromium";
}

std::string DemosDir() {
  const char* env = std::getenv("VORN_KICAD_DEMOS");
  return env != nullptr && *env != '\0' ? env : VORN_KICAD_DEMOS_DIR;
}

// Runs the page with a fresh profile, nothing resolvable and the network log
// on; the command's stdout (the DOM for --dump-dom) is returned.
tool::Run Browse(const tool::TempDir& dir, const std::vector<std::string>& mode, const std::string& page) {
  std::vector<std::string> argv = {"timeout", "60", Chromium(), "--headless", "--disable-gpu", "--disable-quic",
                                   "--no-first-run", "--disable-background-networking", "--disable-component-update",
                                   "--disable-sync", "--user-data-dir=" + dir.path() + "/profile",
                                   "--host-resolver-rules=MAP * ~NOTFOUND", "--log-net-log=" + dir.path() + "/net.json",
                                   "--window-size=1280,2000"};
  if (geteuid() == 0) argv.push_back("--no-sandbox");  // the sandbox refuses to run as root
  argv.insert(argv.end(), mode.begin(), mode.end());
  argv.push_back("file://" + page);
  std::system(("rm -rf '" + dir.path() + "/profile'").c_str());
  return tool::Program(argv);
}

// The URLs the page itself asked the network for. Chromium's own background
// requests have no origin; the page's carry the file page's opaque origin.
std::vector<std::string> PageRequests(const std::string& netLog) {
  std::vector<std::string> urls;
  json log;
  try {
    log = json::parse(tool::ReadFile(netLog));
  } catch (const std::exception& e) {
    ADD_FAILURE() << netLog << ": not a network log: " << e.what();
    return urls;
  }
  const int start = log["constants"]["logEventTypes"].value("URL_REQUEST_START_JOB", -1);
  for (const auto& event : log["events"]) {
    if (event.value("type", -2) != start || !event.contains("params")) continue;
    const json& params = event["params"];
    if (!params.contains("url")) continue;  // the end of a job
    if (params.value("initiator", std::string()) != "not an origin") urls.push_back(params.value("url", std::string()));
  }
  return urls;
}

// Runs in the page once it has loaded: types a filter, clicks the first
// heading twice, and leaves what it saw in <pre id="vorn-test-result">.
const char kCheck[] = R"(<script>(function(){
var r={};
r.bands=Array.prototype.map.call(document.querySelectorAll('svg.stackup rect.band'),function(b){return b.getAttribute('data-layer');});
var body=document.querySelector('#nets tbody');
function rows(){return Array.prototype.slice.call(body.rows);}
var f=document.getElementById('net-filter');
f.value=FILTER;f.dispatchEvent(new Event('input',{bubbles:true}));
r.shown=rows().filter(function(x){return x.style.display!=='none';}).map(function(x){return x.textContent;});
r.hidden=rows().filter(function(x){return x.style.display==='none';}).map(function(x){return x.textContent;});
f.value='';f.dispatchEvent(new Event('input',{bubbles:true}));
var head=document.querySelector('#nets thead th');
head.click();r.ascending=rows().map(function(x){return x.cells[0].textContent;});
head.click();r.descending=rows().map(function(x){return x.cells[0].textContent;});
var links=Array.prototype.slice.call(document.querySelectorAll('a[href^="#"]'));
r.links=links.length;
r.brokenLinks=links.filter(function(a){return document.querySelectorAll('[id="'+a.getAttribute('href').slice(1)+'"]').length!==1;}).map(function(a){return a.outerHTML;});
r.findings=Array.prototype.map.call(document.querySelectorAll('#finding-table tr.finding'),function(x){
return {check:x.getAttribute('data-check'),waived:x.classList.contains('waived')};});
var first=document.querySelector('#finding-table tr.finding a');
if(first){first.click();var t=document.querySelector(':target');
r.clicked={hash:location.hash,href:first.getAttribute('href'),target:t?t.id:null,text:first.textContent,
targetText:t?t.textContent:''};}
r.resources=performance.getEntriesByType('resource').map(function(e){return e.name;});
r.external=Array.prototype.filter.call(document.querySelectorAll('[src],[href]'),function(e){
return e.getAttribute('href')===null||e.getAttribute('href').charAt(0)!=='#';}).map(function(e){return e.outerHTML;});
r.errors=window.vornErrors;
var pre=document.createElement('pre');pre.id='vorn-test-result';pre.textContent=JSON.stringify(r);
document.body.appendChild(pre);})();</script>)";

// Put first in <head>: what the page's scripts throw, log as errors or are
// refused by its security policy.
const char kErrors[] = R"(<script>window.vornErrors=[];
window.addEventListener('error',function(e){window.vornErrors.push('error: '+e.message);});
document.addEventListener('securitypolicyviolation',function(e){window.vornErrors.push('refused: '+e.violatedDirective);});
(function(){var log=console.error;console.error=function(){
window.vornErrors.push('console: '+Array.prototype.join.call(arguments,' '));log.apply(console,arguments);};})();</script>)";

json PageResult(const std::string& dom) {
  const std::string open = "<pre id=\"vorn-test-result\">";
  const size_t from = dom.find(open);
  const size_t to = dom.find("</pre>", from);
  if (from == std::string::npos || to == std::string::npos) {
    ADD_FAILURE() << "the check did not run; DOM starts:\n" << dom.substr(0, 400);
    return json::object();
  }
  std::string text = dom.substr(from + open.size(), to - from - open.size());
  for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + c.size())) text.replace(at, entity.size(), c);
  }
  return json::parse(text, nullptr, false);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The page's order: numbers as numbers when both are, else by code unit.
bool Before(const std::string& a, const std::string& b) {
  char* endA = nullptr;
  char* endB = nullptr;
  const double x = std::strtod(a.c_str(), &endA);
  const double y = std::strtod(b.c_str(), &endB);
  if (!a.empty() && !b.empty() && *endA == '\0' && *endB == '\0') return x < y;
  return a < b;
}

struct Design {
  std::string name;
  std::string path;
};

void CheckReport(const Design& design) {
  SCOPED_TRACE(design.name);
  tool::TempDir dir;
  const std::string report = dir.path() + "/report.html", rules = dir.path() + "/rules.toml";
  // The example rules, with one waiver that holds on every design.
  tool::WriteFile(rules, tool::Vorn({"check", "--example-rules"}).out +
                             "\n[[waive]]\ncheck = \"*\"\nobject = \".*\"\nkey = \"LOSS_TAN\"\nreason = \"not given\"\n");
  const tool::Run made = tool::Vorn({"report", design.path, "--rules", rules, "--output", report});
  ASSERT_EQ(made.exitCode, 0) << made.Describe();
  const json check = tool::Parsed(tool::Vorn({"check", design.path, "--rules", rules, "--format", "json"}));
  ASSERT_FALSE(check["findings"].empty());
  const json dump = tool::Parsed(tool::Vorn({"dump", design.path, "--json"}));
  std::vector<std::string> layers, nets;
  for (const auto& l : dump["layers"]) layers.push_back(l["name"]);
  for (const auto& n : dump["enets"]) nets.push_back(n["name"]);
  ASSERT_GE(nets.size(), 2u);

  // The screenshot, of the page as written.
  const std::string shot = std::string(VORN_TEST_ARTIFACTS_DIR) + "/report_" + design.name + ".png";
  std::remove(shot.c_str());
  const tool::Run shotRun = Browse(dir, {"--screenshot=" + shot}, report);
  ASSERT_EQ(shotRun.exitCode, 0) << shotRun.Describe();
  EXPECT_EQ(tool::ReadFile(shot).substr(0, 8), "\x89PNG\r\n\x1a\n") << shot;
  EXPECT_EQ(PageRequests(dir.path() + "/net.json"), std::vector<std::string>());

  // The DOM check, on a copy with the checking script added at the end.
  const std::string filter = nets.back();
  std::string page = tool::ReadFile(report);
  const size_t end = page.rfind("</body>");
  ASSERT_NE(end, std::string::npos);
  std::string script = kCheck;
  script.replace(script.find("FILTER"), 6, json(filter).dump());
  page.insert(end, script);
  const size_t head = page.find("<head>");
  ASSERT_NE(head, std::string::npos);
  page.insert(head + 6, kErrors);
  const std::string checked = dir.path() + "/checked.html";
  tool::WriteFile(checked, page);
  const tool::Run run = Browse(dir, {"--dump-dom"}, checked);
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  const json r = PageResult(run.out);
  ASSERT_TRUE(r.is_object()) << run.out.substr(0, 400);

  EXPECT_EQ(r["bands"], json(layers)) << "one band per layer, top first";

  const std::string needle = Lower(filter);
  EXPECT_FALSE(r["shown"].empty()) << "typing \"" << filter << "\" shows its row";
  EXPECT_FALSE(r["hidden"].empty()) << "typing \"" << filter << "\" hides other rows";
  EXPECT_EQ(r["shown"].size() + r["hidden"].size(), nets.size());
  for (const auto& row : r["shown"]) EXPECT_NE(Lower(row).find(needle), std::string::npos) << row;
  for (const auto& row : r["hidden"]) EXPECT_EQ(Lower(row).find(needle), std::string::npos) << row;

  std::vector<std::string> sorted = nets;
  std::stable_sort(sorted.begin(), sorted.end(), Before);
  EXPECT_EQ(r["ascending"], json(sorted)) << "the first click sorts by net, ascending";
  std::reverse(sorted.begin(), sorted.end());
  EXPECT_EQ(r["descending"], json(sorted)) << "the second click sorts descending";

  // The findings, as vorn check gives them, each linking to its object.
  ASSERT_EQ(r["findings"].size(), check["findings"].size());
  for (size_t i = 0; i < check["findings"].size(); ++i) {
    EXPECT_EQ(r["findings"][i]["check"], check["findings"][i]["check"]) << i;
    EXPECT_EQ(r["findings"][i]["waived"], check["findings"][i]["waived"]) << i;
  }
  EXPECT_GT(r["links"].get<int>(), 0);
  EXPECT_EQ(r["brokenLinks"], json::array()) << "every link goes to one element";
  ASSERT_TRUE(r["clicked"].is_object()) << "a finding links to its object";
  EXPECT_EQ(r["clicked"]["hash"], r["clicked"]["href"]);
  EXPECT_EQ("#" + r["clicked"]["target"].get<std::string>(), r["clicked"]["href"].get<std::string>());
  EXPECT_NE(r["clicked"]["targetText"].get<std::string>().find(r["clicked"]["text"].get<std::string>()), std::string::npos)
      << "the target shows the object: " << r["clicked"].dump();
  EXPECT_EQ(r["errors"], json::array()) << "errors in the page's console";

  EXPECT_EQ(r["resources"], json::array()) << "the page fetched something";
  EXPECT_EQ(r["external"], json::array()) << "the page refers to outside files";
  EXPECT_EQ(PageRequests(dir.path() + "/net.json"), std::vector<std::string>());
}

TEST(ReportInBrowser, Example) { CheckReport({"example", VORN_TOOL_EXAMPLE}); }

TEST(ReportInBrowser, ImportedKicadBoard) {
  tool::TempDir dir;
  const std::string board = DemosDir() + "/video/video.kicad_pcb";
  ASSERT_FALSE(tool::ReadFile(board).empty()) << board << ": no kicad-demos here; run tests/scripts/fetch_kicad_demos.sh";
  const tool::Run imported = tool::Vorn({"import", board, "--output", dir.path() + "/video"});
  ASSERT_EQ(imported.exitCode, 0) << imported.Describe();
  CheckReport({"video", dir.path() + "/video"});
}

// The request check itself: a page that reaches out is caught.
TEST(ReportInBrowser, RequestCheckSeesAPageReachingOut) {
  tool::TempDir dir;
  const std::string page = dir.path() + "/leak.html";
  tool::WriteFile(page, "<html><body><img src=\"http://example.invalid/a.png\"></body></html>");
  const tool::Run run = Browse(dir, {"--dump-dom"}, page);
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(PageRequests(dir.path() + "/net.json"), std::vector<std::string>{"http://example.invalid/a.png"});
}

}  // namespace
