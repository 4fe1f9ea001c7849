-- Hosts the plug-in in a headless Ardour session on the running JACK server
-- (ardour7-lua). A bus carries Ardour's noise generator at -18 dBFS into the
-- plug-in; the bus meter shows what comes out.
--   VELTO_PHASE=create: builds the session, checks the signal through the
--     plug-in, sets parameters to marked values and saves the session.
--   VELTO_PHASE=reload: loads the saved session and checks that the marked
--     values and the signal came back.
-- Prints "VELTO-OK <phase>" on success, "VELTO-FAIL <reason>" on a failed
-- check, "VELTO-NOSTART <reason>" when the session could not be opened on the
-- server (which the driving script retries).

local phase = os.getenv("VELTO_PHASE")
local folder = os.getenv("VELTO_SESSION")
local name = "velto"

-- Parameter indices (the order hosts see) and normalised values.
local kInputGain, kMasterVolume, kDryVolume, kLfoRate = 0, 1, 6, 7
local kLineVolumes = {19, 31, 43}
local kUnityGain = 0.909098983 -- 0 dB on the gain curve
local kMarked = {[kLfoRate] = 0.3125, [29] = 0.625, [42] = 0.25, [16] = 0.75}

local failed = false
local function check(ok, what)
  if not ok then
    print("VELTO-FAIL " .. what)
    failed = true
  end
end

-- Ends the script here (ardour7-lua's quit() only ends it after the last line).
local function stop()
  error("stopped", 0)
end

local function no_start(what)
  print("VELTO-NOSTART " .. what)
  stop()
end

local function settle()
  ARDOUR.LuaAPI.usleep(600000)
end

-- The highest peak of the bus output over half a second, in dBFS. A JACK
-- server that stopped calling the engine shows silence too: that is not the
-- plug-in's fault, and ends the run as one that did not start.
local function level(bus)
  local meter = bus:peak_meter()
  local before = AudioEngine:processed_samples()
  meter:reset_max()
  ARDOUR.LuaAPI.usleep(500000)
  if AudioEngine:processed_samples() - before < 4800 then no_start("the engine does not process") end
  return math.max(meter:meter_level(0, ARDOUR.MeterType.MeterMaxPeak),
                  meter:meter_level(1, ARDOUR.MeterType.MeterMaxPeak))
end

local function set(proc, index, value)
  check(ARDOUR.LuaAPI.set_processor_param(proc, index, value), "cannot set parameter " .. index)
end

local function get(proc, index)
  return (ARDOUR.LuaAPI.get_processor_param(proc, index, true))
end

-- Dry signal at unity, the three delay lines silent: the output is the input.
local function check_dry_path(proc, bus, when)
  set(proc, kInputGain, kUnityGain)
  set(proc, kMasterVolume, kUnityGain)
  set(proc, kDryVolume, kUnityGain)
  for _, index in ipairs(kLineVolumes) do set(proc, index, 0) end
  settle()
  local shown = level(bus)
  check(math.abs(shown - (-18)) < 0.5, when .. ": dry path at " .. shown .. " dBFS, not -18")
  set(proc, kDryVolume, 0)
  settle()
  shown = level(bus)
  check(shown < -90, when .. ": dry volume off still lets " .. shown .. " dBFS through")
end

AudioEngine:set_backend("JACK", "", "")

if phase == "create" then
  if create_session(folder, name, 48000) == nil then no_start("cannot create the session") end
  local bus = Session:new_audio_route(2, 2, nil, 1, "Velto Bus", ARDOUR.PresentationInfo.Flag.AudioBus,
                                      ARDOUR.PresentationInfo.max_order):front()
  local noise = ARDOUR.LuaAPI.new_plugin(Session, "ACE Noise", ARDOUR.PluginType.Lua, "")
  local proc = ARDOUR.LuaAPI.new_plugin(Session, "Velto", ARDOUR.PluginType.LXVST, "")
  check(not noise:isnil() and not proc:isnil(), "cannot make the noise generator or the plug-in")
  if failed then stop() end
  check(bus:add_processor_by_index(noise, 0, nil, true) == 0, "cannot add the noise generator")
  check(bus:add_processor_by_index(proc, 1, nil, true) == 0, "cannot add the plug-in")
  check(proc:to_insert():plugin(0):parameter_count() == 46, "the plug-in does not show 46 parameters")

  check_dry_path(proc, bus, "new session")
  -- One line at unity brings the input back, delayed.
  set(proc, kLineVolumes[1], kUnityGain)
  settle()
  settle()
  check(level(bus) > -40, "no echo from the first delay line")

  -- Marked values, and the dry path at unity, for the saved session.
  for index, value in pairs(kMarked) do set(proc, index, value) end
  set(proc, kDryVolume, kUnityGain)
  set(proc, kLineVolumes[1], 0)
  settle()
  check(Session:save_state("", false, false, false, false, false) == 0, "cannot save the session")
elseif phase == "reload" then
  if load_session(folder, name) == nil then no_start("cannot load the session") end
  local bus = Session:route_by_name("Velto Bus")
  check(not bus:isnil(), "the bus is gone")
  if failed then stop() end
  local proc = bus:nth_plugin(1)
  check(not proc:isnil() and proc:name() == "Velto", "the plug-in is gone")
  if failed then stop() end
  for index, value in pairs(kMarked) do
    local restored = get(proc, index)
    check(math.abs(restored - value) < 1e-6,
          "parameter " .. index .. " came back as " .. tostring(restored) .. ", not " .. value)
  end
  check(math.abs(get(proc, kDryVolume) - kUnityGain) < 1e-6, "dry volume not restored")
  settle()
  local shown = level(bus)
  check(math.abs(shown - (-18)) < 0.5, "reloaded: dry path at " .. shown .. " dBFS, not -18")
  check_dry_path(proc, bus, "reloaded session")
else
  check(false, "VELTO_PHASE must be create or reload")
end

close_session()
if not failed then print("VELTO-OK " .. phase) end
