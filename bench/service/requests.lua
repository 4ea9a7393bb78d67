-- wrk script for gridora-service: POSTs one kind of request (KIND: topscores
-- with the asker's rank and 10 rows, top100 the same with 100 rows, myrank,
-- backup or login) for devices picked at random from the file DIDS, with the
-- credential CREDENTIAL; login sends the body of the file LOGIN.
local dids = {}
for line in io.lines(os.getenv("DIDS")) do dids[#dids + 1] = line end
local kind = os.getenv("KIND") or "topscores"
local login = ""
if kind == "login" then
  local f = assert(io.open(os.getenv("LOGIN")))
  login = f:read("*a")
  f:close()
end

wrk.method = "POST"
wrk.headers["VelmorAuth"] = "Basic " .. os.getenv("CREDENTIAL")
wrk.headers["Content-Type"] = "application/json"

request = function()
  local did = dids[math.random(#dids)]
  if kind == "backup" then
    return wrk.format(nil, "/Score.svc/Rest/backup", nil,
      '{"game":"gridora","did":"' .. did .. '","name":"bench","city":"c","cont":"k",' ..
      '"data":"eyJzY29yZSI6MSwiZ2FtZWNvdW50IjoxLCJzb3VuZCI6IjEifQ==","scr":' .. math.random(0, 2000000) .. '}')
  elseif kind == "login" then
    return wrk.format(nil, "/users.svc/Rest/valid1", nil, login)
  elseif kind == "myrank" then
    return wrk.format(nil, "/Score.svc/Rest/myrank", nil,
      '{"game":"gridora","report":"all","did":"' .. did .. '"}')
  elseif kind == "top100" then
    return wrk.format(nil, "/Score.svc/Rest/topscores", nil,
      '{"game":"gridora","report":"all","did":"' .. did .. '","count":100,"asc":0,"cat":1}')
  end
  return wrk.format(nil, "/Score.svc/Rest/topscores", nil,
    '{"game":"gridora","report":"all","did":"' .. did .. '","count":10,"asc":0,"cat":1}')
end

-- Each wrk thread runs this script in a Lua state of its own, and done() in
-- yet another: the failures are a global of each thread's state, summed
-- through the thread objects setup() kept.
local threads = {}
setup = function(thread) threads[#threads + 1] = thread end

failed = 0
response = function(status, headers, body)
  if status ~= 200 or not body:find('"status":"success"', 1, true) then failed = failed + 1 end
end

done = function(summary, latency, requests)
  local failures = 0
  for _, thread in ipairs(threads) do failures = failures + (thread:get("failed") or 0) end
  io.write(string.format("result: %.0f requests/s, p50 %.2f ms, p99 %.2f ms, %d requests, %d socket errors, " ..
    "%d failed answers\n",
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    summary.requests, summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout,
    failures))
end
