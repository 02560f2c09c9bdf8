-- What the Ardour scripts share: their checks, and a session with one track holding the plug-in. Loaded with
-- dofile (os.getenv ("TWNDL_ARDOUR_SCRIPTS") .. "/rig.lua"); ardour_params.sh names the folder.
io.stdout:setvbuf ("no")
local rig = { failures = 0 }

function rig.check (ok, what)
  print ((ok and "ok   " or "FAIL ") .. what)
  if not ok then rig.failures = rig.failures + 1 end
end

-- A new session named `name` on the JACK server, with an audio track and the plug-in (`kind`: "LV2" or "VST3")
-- inserted first on it. Returns the session, the processor and the plug-in.
function rig.session (name, kind)
  AudioEngine:set_backend ("JACK", "", "")
  assert (AudioEngine:start (false) == 0, "no JACK server")
  local s = create_session (os.getenv ("TWNDL_SESSION"), name, 48000)
  local track = s:new_audio_track (1, 2, nil, 1, "Audio", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
  local p = kind == "LV2"
    and ARDOUR.LuaAPI.new_plugin (s, "https://fernlight.audio/plugins/TWNDL", ARDOUR.PluginType.LV2, "")
    or ARDOUR.LuaAPI.new_plugin (s, "TWNDL", ARDOUR.PluginType.VST3, "")
  assert (not p:isnil (), "the " .. kind .. " build was not found" .. (kind == "VST3" and " (scanned?)" or ""))
  track:add_processor_by_index (p, 0, nil, true)
  return s, p, p:to_plugininsert ():plugin (0)
end

function rig.find (route, name)
  local i = 0
  while true do
    local p = route:nth_plugin (i)
    if p:isnil () then return nil end
    if p:display_name () == name then return p end
    i = i + 1
  end
end

function rig.controls (p)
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
function rig.distances (probe)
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
function rig.repeats (d, period)
  local found = 0
  for _, v in ipairs (d) do
    if math.abs (v - period) <= 4 then found = found + 1
    elseif math.abs (v - (96000 - period)) > 4 then return false end
  end
  return found >= 2
end

function rig.roll (s, seconds, probe)
  if probe then probe:to_plugininsert ():plugin (0):to_luaproc ():shmem ():atomic_set_int (0, 0) end
  s:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
  sleep (seconds)
  s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
  sleep (1)
end

function rig.ran (probe)
  return probe:to_plugininsert ():plugin (0):to_luaproc ():shmem ():atomic_get_int (63)
end

-- The onset distances over a few clicks. On a busy machine the probe has at times heard nothing of a whole roll:
-- then it rolls again. Where the engine itself stood still through a roll (seen with a session reopened on a
-- machine under load: JACK stops waking Ardour's process thread, which waits inside JACK's library with no
-- plug-in on its stack), nothing more will come of this run: it says so, and the caller runs it again.
function rig.measure (s, probe)
  local d = {}
  for _ = 1, 3 do
    local before = rig.ran (probe)
    rig.roll (s, 4.5, probe)
    d = rig.distances (probe)
    if #d >= 3 then break end
    if rig.ran (probe) - before < 48000 then
      print ("  (the engine stood still)")
      break
    end
  end
  return d
end

-- Whether the plug-in's 15 controls hold `values` (by label), the others `defaults` or else 0, within a
-- millionth of the number (Ardour hands the ports' floats back as doubles).
function rig.holds (p, values, defaults, when)
  local count, wrong = 0, {}
  for label, ac in pairs (rig.controls (p)) do
    if label ~= "Free Wheeling" and label ~= "Enabled" and label ~= "Bypass" then
      count = count + 1
      local want = values[label] or defaults[label] or 0
      if math.abs (ac:get_value () - want) > 1e-5 * math.max (1, math.abs (want)) then
        wrong[#wrong + 1] = string.format ("%s=%g (want %g)", label, ac:get_value (), want)
      end
    end
  end
  rig.check (count == 15 and #wrong == 0, when .. ": " .. count .. " controls hold the plug-in's values " .. table.concat (wrong, ", "))
end

-- The first plug-in called `name` on the session's first track, and the track.
function rig.intrack (s, name)
  for r in s:get_routes ():iter () do
    if not r:to_track ():isnil () then return rig.find (r, name), r:to_track () end
  end
end

function rig.verdict ()
  close_session ()
  print (rig.failures == 0 and "PASSED" or ("FAILED: " .. rig.failures))
end

return rig
