-- The LV2 build in Ardour: its controls hold the plug-in's values when it is inserted, after rolling, and after
-- the session is saved and reopened, and what a control is set to is what the plug-in plays (a click through it,
-- the repeat's distance from the dry click measured after it).
io.stdout:setvbuf ("no")
local uri = "https://fernlight.audio/plugins/TWNDL"
local failures = 0
local function check (ok, what)
  print ((ok and "ok   " or "FAIL ") .. what)
  if not ok then failures = failures + 1 end
end

local function find (route, name)
  local i = 0
  while true do
    local p = route:nth_plugin (i)
    if p:isnil () then return nil end
    if p:display_name () == name then return p end
    i = i + 1
  end
end

local function controls (p)
  local au = p:to_automatable ()
  local found = {}
  for prm in au:all_automatable_params ():iter () do
    local ac = au:automation_control (prm, false)
    found[ac:desc ().label] = ac
  end
  return found
end

-- The distances between the onsets the probe noted since it was last cleared: dry click to repeat, and repeat
-- to the next click.
local function distances (probe)
  local shmem = probe:to_plugininsert ():plugin (0):to_luaproc ():shmem ()
  local n = shmem:atomic_get_int (0)
  print ("  (the probe ran " .. shmem:atomic_get_int (63) .. " samples, heard " .. n .. " onsets)")
  local out = {}
  for k = 2, n do
    out[#out + 1] = shmem:atomic_get_int (k) - shmem:atomic_get_int (k - 1)
  end
  return out
end

-- Every click repeated once, `period` samples later, and nothing else (within the last samples of the time's
-- glide, and of where the probe hears the filtered repeat rise).
local function repeats (d, period)
  local found = 0
  for _, v in ipairs (d) do
    if math.abs (v - period) <= 4 then found = found + 1
    elseif math.abs (v - (96000 - period)) > 4 then return false end
  end
  return found >= 2
end

local function roll (s, seconds, probe)
  if probe then probe:to_plugininsert ():plugin (0):to_luaproc ():shmem ():atomic_set_int (0, 0) end
  s:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
  sleep (seconds)
  s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
  sleep (1)
end

local function ran (probe)
  return probe:to_plugininsert ():plugin (0):to_luaproc ():shmem ():atomic_get_int (63)
end

-- The onset distances over a few clicks. On a busy machine the probe has at times heard nothing of a whole roll:
-- then it rolls again. Where the engine itself stood still through a roll (seen with a session reopened on a
-- machine under load: JACK stops waking Ardour's process thread, which waits inside JACK's library with no
-- plug-in on its stack), nothing more will come of this run: it says so, and the caller runs it again.
local function measure (s, probe)
  local d = {}
  for _ = 1, 3 do
    local before = ran (probe)
    roll (s, 4.5, probe)
    d = distances (probe)
    if #d >= 3 then break end
    if ran (probe) - before < 48000 then
      print ("  (the engine stood still)")
      break
    end
  end
  return d
end

-- A knob time of 0.25 is 20 ms + 5.98 s / 16: 393.75 ms, 18900 samples at 48 kHz.
local set = { ["Time (MS)"] = 0.25, ["Feedback"] = 0, ["Dry/Wet"] = 0.5, ["Mod Amount"] = 0, ["Lowpass"] = 0 }
local expected = { ["Time (MS)"] = 0.32, ["Mod Amount"] = 0.15, ["Mod Frequency"] = 0.5, ["Feedback"] = 0.5,
                   ["Ping Post Feedback"] = 1, ["Lowpass"] = 0.3, ["Dry/Wet"] = 0.4, ["Over-Sampling"] = 1 }

local function holds (p, values, when)
  local c = controls (p)
  local count, wrong = 0, {}
  for label, ac in pairs (c) do
    if label ~= "Free Wheeling" and label ~= "Enabled" and label ~= "Bypass" then
      count = count + 1
      local want = values[label] or (expected[label] == nil and 0 or nil) or expected[label]
      if values[label] == nil and expected[label] ~= nil then want = expected[label] end
      if math.abs (ac:get_value () - want) > 1e-5 then
        wrong[#wrong + 1] = string.format ("%s=%g (want %g)", label, ac:get_value (), want)
      end
    end
  end
  check (count == 15 and #wrong == 0, when .. ": " .. count .. " controls hold the plug-in's values " .. table.concat (wrong, ", "))
end

AudioEngine:set_backend ("JACK", "", "")
assert (AudioEngine:start (false) == 0, "no JACK server")
local dir = os.getenv ("TWNDL_SESSION")
local s = create_session (dir, "params", 48000)
local track = s:new_audio_track (1, 2, nil, 1, "Audio", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local click = ARDOUR.LuaAPI.new_luaproc (s, "TWNDL test click")
local p = ARDOUR.LuaAPI.new_plugin (s, uri, ARDOUR.PluginType.LV2, "")
local probe = ARDOUR.LuaAPI.new_luaproc (s, "TWNDL test onsets")
assert (not click:isnil () and not probe:isnil (), "the test's scripts are not on ARDOUR_DATA_PATH")
assert (not p:isnil (), "the LV2 build is not on LV2_PATH")
track:add_processor_by_index (click, 0, nil, true)
track:add_processor_by_index (p, 1, nil, true)
track:add_processor_by_index (probe, 2, nil, true)

holds (p, {}, "inserted")
roll (s, 2)
holds (p, {}, "after rolling")

local c = controls (p)
for label, v in pairs (set) do c[label]:set_value (v, PBD.GroupControlDisposition.NoGroup) end
roll (s, 4)
local d = measure (s, probe)
check (repeats (d, 18900),
       "the plug-in plays the time the control was set to: " .. table.concat (d, " "))

s:save_state ("", false, false, false, false, false)
close_session ()
s = load_session (dir, "params")
local reopened
for r in s:get_routes ():iter () do
  if not r:to_track ():isnil () then track = r:to_track () end
end
p = find (track, "TWNDL")
probe = find (track, "TWNDL test onsets")
sleep (1)
holds (p, set, "reopened")
d = measure (s, probe)
check (repeats (d, 18900),
       "reopened, the plug-in plays the stored time: " .. table.concat (d, " "))
close_session ()
print (failures == 0 and "PASSED" or ("FAILED: " .. failures))
