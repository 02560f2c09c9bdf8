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

function rig.verdict ()
  close_session ()
  print (rig.failures == 0 and "PASSED" or ("FAILED: " .. rig.failures))
end

return rig
