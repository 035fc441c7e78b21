-- wrk script of the web front end's load benchmark: one request kind per
-- run, every request timed here (wrk's own percentiles are corrected for
-- coordinated omission and mislead when a few requests sleep). Run with as
-- many threads as connections, so that each thread's requests follow one
-- another on one connection and the time from request() to response() is
-- that request's latency.
--
-- TUNORA_BENCH_TARGET: empty (the empty C CGI program, the floor), json (a
--   small static JSON file), static (a 64 KiB file), session, menu, browse,
--   search, queue, stream (a 64 KiB range), cover (at size=64, from the
--   cache after the first).
-- TUNORA_BENCH_COOKIES: one "id=..." per thread.
-- TUNORA_BENCH_LOG_DIR: each thread writes "microseconds status" lines to
--   a file of its own there.
-- done() prints "socket-errors CONNECT READ WRITE TIMEOUT".

local ffi = require("ffi")
ffi.cdef [[
typedef struct { long tv_sec; long tv_nsec; } bench_timespec;
int clock_gettime(int clock, bench_timespec* now);
]]
local CLOCK_MONOTONIC = 1
local now = ffi.new("bench_timespec")
local function micros()
  ffi.C.clock_gettime(CLOCK_MONOTONIC, now)
  return tonumber(now.tv_sec) * 1e6 + tonumber(now.tv_nsec) / 1e3
end

local target = os.getenv("TUNORA_BENCH_TARGET") or "session"
local origin = os.getenv("TUNORA_WEB_URL") or ""
local logDir = os.getenv("TUNORA_BENCH_LOG_DIR") or "."
local cookies = {}
for cookie in string.gmatch(os.getenv("TUNORA_BENCH_COOKIES") or "", "%S+") do cookies[#cookies + 1] = cookie end

local created = 0
function setup(thread)
  created = created + 1
  thread:set("number", created)
  thread:set("cookie", cookies[(created - 1) % math.max(#cookies, 1) + 1] or "")
end

local api = "/3rdparty/Tunora/webUI/"
local log
local started
local turn = 0

-- A queue of 20 ids of the shared library (the load's accounts have no
-- personal one).
local function queueBody()
  local ids = {}
  for turn = 0, 19 do ids[#ids + 1] = tostring(turn % 8 + 1) end
  return "ids=" .. table.concat(ids, "_VANOSPTR_")
end

local fixed
function init(args)
  log = assert(io.open(string.format("%s/thread-%d", logDir, number), "w"))
  local headers = {Cookie = cookie}
  if target == "empty" then
    fixed = wrk.format("GET", api .. "empty.cgi")
  elseif target == "json" then
    fixed = wrk.format("GET", api .. "bench-small.json")
  elseif target == "static" then
    fixed = wrk.format("GET", api .. "bench-64k.bin")
  elseif target == "session" then
    fixed = wrk.format("GET", api .. "session.cgi", headers)
  elseif target == "menu" then
    fixed = wrk.format("GET", api .. "menu.cgi?menu=root", headers)
  elseif target == "browse" then
    fixed = wrk.format("GET", api .. "browse.cgi?by=musiclib_music_album", headers)
  elseif target == "search" then
    fixed = wrk.format("GET", api .. "search.cgi?q=night", headers)
  elseif target == "queue" then
    fixed = wrk.format("POST", api .. "queue.cgi",
      {Cookie = cookie, Origin = origin, ["Content-Type"] = "application/x-www-form-urlencoded"}, queueBody())
  end
end

function request()
  started = micros()
  if fixed then return fixed end
  -- One song after the other, as a list plays.
  turn = turn % 8 + 1
  if target == "stream" then
    return wrk.format("GET", api .. "stream.cgi?id=" .. turn, {Cookie = cookie, Range = "bytes=0-65535"})
  end
  return wrk.format("GET", api .. "getcover.cgi/ebdart/" .. turn .. ".jpg?size=64", {Cookie = cookie})
end

function response(status, headers, body)
  log:write(string.format("%.0f %d\n", micros() - started, status))
end

function done(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("socket-errors %d %d %d %d\n", e.connect, e.read, e.write, e.timeout))
end
