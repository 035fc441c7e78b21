-- wrk script of the web front end's load benchmark. Each wrk thread is one
-- client with a session of its own (TUNORA_BENCH_COOKIES, one per thread).
-- TUNORA_BENCH_MODE:
--   cgi     each client repeats: session check, a queue of 20 ids, a 64 KiB
--           range of a song's stream
--   static  each client fetches the 64 KiB static file /bench-64k.bin
-- done() prints one line: "result MODE requests rps p50_ms p99_ms errors unexpected status_5xx".

local mode = os.getenv("TUNORA_BENCH_MODE") or "cgi"
local cookies = {}
for cookie in string.gmatch(os.getenv("TUNORA_BENCH_COOKIES") or "", "%S+") do cookies[#cookies + 1] = cookie end
local origin = os.getenv("TUNORA_WEB_URL") or ""
local threads = {}
local created = 0

function setup(thread)
  created = created + 1
  thread:set("cookie", cookies[(created - 1) % math.max(#cookies, 1) + 1] or "")
  thread:set("unexpected", 0)
  thread:set("status5xx", 0)
  table.insert(threads, thread)
end

local api = "/3rdparty/Tunora/webUI/"
local ids = {}
for round = 1, 2 do
  for song = 1, 8 do ids[#ids + 1] = tostring(song) end
end
for song = 1, 3 do ids[#ids + 1] = "PersonalLibrary_" .. song end
ids[#ids + 1] = "PersonalLibrary_1"
local queueBody = "ids=" .. table.concat(ids, "_VANOSPTR_")

local step = 0
local requests = {}

function init(args)
  local headers = {Cookie = cookie}
  local post = {Cookie = cookie, Origin = origin, ["Content-Type"] = "application/x-www-form-urlencoded"}
  if mode == "static" then
    requests = {wrk.format("GET", "/bench-64k.bin")}
  else
    requests = {
      wrk.format("GET", api .. "session.cgi", headers),
      wrk.format("POST", api .. "queue.cgi", post, queueBody),
      "stream",  -- made anew each time: one song after the other
    }
  end
end

local song = 0

function request()
  step = step % #requests + 1
  if mode ~= "static" and step == 3 then
    song = song % 8 + 1
    return wrk.format("GET", api .. "stream.cgi?id=" .. song, {Cookie = cookie, Range = "bytes=0-65535"})
  end
  return requests[step]
end

-- A song's range answers 206, everything else 200; the type tells which
-- request an answer belongs to.
function response(status, headers, body)
  local want = 200
  if mode ~= "static" and headers["Content-Type"] == "audio/mpeg" then want = 206 end
  if status ~= want then
    unexpected = unexpected + 1
    if unexpected <= 5 then io.stderr:write(string.format("unexpected status %d\n", status)) end
  end
  if status >= 500 then status5xx = status5xx + 1 end
end

function done(summary, latency, requests)
  local unexpectedAll, fiveAll = 0, 0
  for _, thread in ipairs(threads) do
    unexpectedAll = unexpectedAll + thread:get("unexpected")
    fiveAll = fiveAll + thread:get("status5xx")
  end
  local e = summary.errors
  local errors = e.connect + e.read + e.write + e.timeout
  io.write(string.format("result %s %d %.1f %.2f %.2f %d %d %d\n", mode, summary.requests,
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    errors, unexpectedAll, fiveAll))
end
