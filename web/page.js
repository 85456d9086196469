// The live page: readings and alarms every second from state.json, plots from history.json.
'use strict';

const TEXTS = {
  en: {
    readings: 'Readings', reading: 'Reading', value: 'Value', alarm: 'Alarm', history: 'History',
    guard: 'Thermal guard', setting: 'Last voltage setting',
    temperatures: 'Temperatures', voltages: 'Voltages', fans: 'Fan speeds',
    ranges: { '5m': '5 min', '1h': '1 h', '24h': '24 h' },
    ok: 'ok', alarmWord: 'alarm',
    kinds: { high: 'above', low: 'below', stopped: 'stopped, below', deviation: 'outside' },
    simulated: 'simulated board', lastReading: 'Last reading', noReading: 'No reading yet',
    lost: 'Lost contact with the server; retrying…', unknown: 'unknown',
    ago: s => `${s} s ago`, staleTitle: 'no new readings',
    guardOn: (t, s) => `on: restores the default CPU voltage after ${t} for ${s} s`, guardOff: 'off',
    noAction: 'no action yet', restored: 'restored the default CPU voltage', failed: 'could not restore the default CPU voltage',
    lastAction: 'last action', none: 'none', rails: { cpu: 'CPU', memory: 'memory', chipset: 'chipset' },
    defaultValue: 'default', now: 'now', min: 'min', max: 'max', noData: 'no data in this range',
  },
  zh: {
    readings: '读数', reading: '项目', value: '数值', alarm: '报警状态', history: '历史曲线',
    guard: '过热保护', setting: '上次电压设置',
    temperatures: '温度', voltages: '电压', fans: '风扇转速',
    ranges: { '5m': '5 分钟', '1h': '1 小时', '24h': '24 小时' },
    ok: '正常', alarmWord: '报警',
    kinds: { high: '高于', low: '低于', stopped: '停转，低于', deviation: '超出' },
    simulated: '模拟', lastReading: '最后读数', noReading: '尚无读数',
    lost: '与服务器失去联系，正在重试…', unknown: '未知',
    ago: s => `${s} 秒前`, staleTitle: '无新读数',
    guardOn: (t, s) => `开启：达到 ${t} 持续 ${s} 秒时恢复默认CPU电压`, guardOff: '关闭',
    noAction: '尚无动作', restored: '已恢复默认CPU电压', failed: '未能恢复默认CPU电压',
    lastAction: '上次动作', none: '无', rails: { cpu: 'CPU', memory: '内存', chipset: '芯片组' },
    defaultValue: '默认', now: '当前', min: '最小', max: '最大', noData: '此时段无数据',
  },
};

const LANG = (navigator.languages?.[0] || navigator.language || '').toLowerCase().startsWith('zh') ? 'zh' : 'en';
const T = TEXTS[LANG];
const RANGE_SECONDS = { '5m': 300, '1h': 3600, '24h': 86400 };
const POINTS = 600;
const REFRESH_MS = 1000;
const TIMEOUT_MS = 3000;
const HISTORY_EVERY_MS = 60000; // at least; a whole step when that is longer
// Readings that have not moved on for this long (six of the server's 500 ms ticks) are stale.
const STALE_AFTER_MS = 3000;
const SENSOR = {
  cpuTemp: '/lpc/sorvane/temperature/0', systemTemp: '/lpc/sorvane/temperature/1',
  cpuVolts: '/lpc/sorvane/voltage/0', memoryVolts: '/lpc/sorvane/voltage/1',
  v12Volts: '/lpc/sorvane/voltage/2', chipsetVolts: '/lpc/sorvane/voltage/3',
  cpuFan: '/lpc/sorvane/fan/0', systemFan: '/lpc/sorvane/fan/1',
};
// One colour per sensor wherever it is drawn, from Okabe and Ito's palette, whose colours stay
// apart under deuteranopia, protanopia and tritanopia; its black is the page's foreground.
const COLOURS = {
  [SENSOR.cpuTemp]: '#d55e00', [SENSOR.systemTemp]: '#0072b2',
  [SENSOR.cpuVolts]: '#cc79a7', [SENSOR.memoryVolts]: '#009e73',
  [SENSOR.v12Volts]: '#e69f00', [SENSOR.chipsetVolts]: '#56b4e9',
  [SENSOR.cpuFan]: '#f0e442', [SENSOR.systemFan]: '--fg',
};
// Each line of a plot has its own dash as well, so no two are told apart by colour alone.
const DASHES = [[], [6, 3], [2, 3], [8, 3, 2, 3]];
const SWATCH_BORDERS = ['solid', 'dashed', 'dotted', 'double'];

// Which readings (by id) each plot shows; +12 V has its own axis.
const PLOTS = [
  { id: 'plot-temperature', sensors: [SENSOR.cpuTemp, SENSOR.systemTemp] },
  { id: 'plot-voltage', sensors: [SENSOR.cpuVolts, SENSOR.memoryVolts, SENSOR.v12Volts, SENSOR.chipsetVolts], ownAxis: SENSOR.v12Volts },
  { id: 'plot-fan', sensors: [SENSOR.cpuFan, SENSOR.systemFan] },
];

const view = { range: '5m', state: null, history: null, historyAsked: 0, lost: false, min: 0, max: 0, timeSeen: 0 };
const plots = [];

function $(selector, root = document) { return root.querySelector(selector); }

function readingOf(state, id) { return state?.readings.find(r => r.id === id); }

// The name and unit the program gives the reading, in the page's language.
function labelOf(reading) { return reading.label[LANG]; }

function format(value, reading) {
  return value === null || value === undefined ? '--' : Number(value).toFixed(reading.decimals);
}

const LOCALE = LANG === 'zh' ? 'zh-CN' : 'en-GB';

function clock(ms) { return new Date(ms).toLocaleTimeString(LOCALE); }

// Time axis labels in the page's language: hours and minutes, seconds on the 5-minute range.
function timeLabels(u, splits) {
  const fields = view.range === '5m' ? { hour: '2-digit', minute: '2-digit', second: '2-digit' } : { hour: '2-digit', minute: '2-digit' };
  return splits.map(x => new Date(x * 1000).toLocaleTimeString(LOCALE, fields));
}

async function getJson(url) {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), TIMEOUT_MS);
  try {
    const response = await fetch(url, { cache: 'no-store', signal: controller.signal });
    if (!response.ok) throw new Error(`${url}: ${response.status}`);
    return await response.json();
  } finally {
    clearTimeout(timer);
  }
}

function applyTexts() {
  document.documentElement.lang = LANG === 'zh' ? 'zh-CN' : 'en';
  for (const el of document.querySelectorAll('[data-text]')) el.textContent = T[el.dataset.text];
  for (const button of document.querySelectorAll('[data-range]')) {
    button.textContent = T.ranges[button.dataset.range];
    button.addEventListener('click', () => chooseRange(button.dataset.range));
  }
}

function alarmText(alarm, reading) {
  const limit = alarm.kind === 'deviation'
    ? `${format(alarm.below, reading)}–${format(alarm.above, reading)}`
    : format(alarm.kind === 'high' ? alarm.above : alarm.below, reading);
  return `${T.alarmWord}: ${T.kinds[alarm.kind]} ${limit} ${labelOf(reading).unit}`;
}

function renderReadings(state) {
  const body = $('#readings tbody');
  if (body.rows.length !== state.readings.length) {
    body.replaceChildren(...state.readings.map(reading => {
      const row = document.createElement('tr');
      row.dataset.id = reading.id;
      const name = document.createElement('th');
      name.scope = 'row';
      name.textContent = labelOf(reading).name;
      const value = document.createElement('td');
      value.className = 'value';
      const alarm = document.createElement('td');
      alarm.className = 'state';
      row.append(name, value, alarm);
      return row;
    }));
  }
  state.readings.forEach((reading, i) => {
    const row = body.rows[i];
    const active = state.alarms.filter(a => a.sensor === reading.id && a.active);
    row.classList.toggle('alarm', active.length > 0);
    row.cells[1].textContent = `${format(reading.value, reading)} ${labelOf(reading).unit}`;
    row.cells[1].dataset.value = reading.value === null ? '' : String(reading.value);
    const quiet = reading.value === null ? T.unknown : T.ok;
    row.cells[2].textContent = active.length ? active.map(a => alarmText(a, reading)).join('; ') : quiet;
  });
}

// Whether the readings shown are old: the server is gone, or its readings stopped moving on.
function isStale() {
  if (view.lost) return true;
  return view.state?.time != null && performance.now() - view.timeSeen > STALE_AFTER_MS;
}

// The status line, the title and the greying of the values as fresh or stale readings have them.
function renderFreshness() {
  const state = view.state;
  const stale = isStale();
  document.body.classList.toggle('stale', stale);
  const host = state?.host || 'Sorvane';
  document.title = stale ? `(${T.staleTitle}) ${host} – Sorvane` : `${host} – Sorvane`;
  const status = $('#status');
  status.classList.toggle('lost', view.lost);
  const time = state?.time ?? null;
  let text = time === null ? T.noReading : `${T.lastReading} ${clock(time)}`;
  if (stale && time !== null) text += `, ${T.ago(Math.max(0, Math.round((Date.now() - time) / 1000)))}`;
  status.textContent = view.lost ? `${T.lost} ${text}` : text;
}

function renderStatus(state) {
  $('#host').textContent = state.host || 'Sorvane';
  $('#simulated').hidden = !state.simulated;
  $('#simulated').textContent = T.simulated;
  $('#status').dataset.time = state.time === null ? '' : String(state.time);

  const guard = state.guard;
  const action = guard.last_action;
  const what = action && `${T.lastAction} ${clock(action.time)}: ${action.outcome === 'restored' ? T.restored : T.failed}`;
  const cpuTemp = readingOf(state, SENSOR.cpuTemp);
  const critical = `${format(guard.cpu_temp_critical, cpuTemp)} ${labelOf(cpuTemp).unit}`;
  $('#guard').textContent = `${guard.enabled ? T.guardOn(critical, guard.hold_seconds) : T.guardOff}; ${what || T.noAction}`;
  const setting = state.last_setting;
  $('#setting').textContent = setting
    ? `${T.rails[setting.rail]} ${setting.value === 'default' ? T.defaultValue : setting.value} (${clock(setting.time)})`
    : T.none;
}

function cssColor(name) { return getComputedStyle(document.documentElement).getPropertyValue(name).trim(); }

function colourOf(sensor) {
  const colour = COLOURS[sensor];
  return colour.startsWith('--') ? cssColor(colour) : colour;
}

function plotOptions(plot, width) {
  const fg = cssColor('--fg');
  const grid = cssColor('--line');
  const series = [{}];
  const bands = [];
  const axes = [{ stroke: fg, grid: { stroke: grid }, values: timeLabels, space: 70 }, { stroke: fg, grid: { stroke: grid }, scale: 'y', size: 56 }];
  plot.sensors.forEach((sensor, k) => {
    const color = colourOf(sensor);
    const scale = sensor === plot.ownAxis ? 'y2' : 'y';
    const base = series.length;
    series.push({ label: sensor, scale, stroke: color, width: 1.5, dash: DASHES[k], points: { show: false } });
    series.push({ scale, stroke: 'transparent', width: 0, points: { show: false } });
    series.push({ scale, stroke: 'transparent', width: 0, points: { show: false } });
    bands.push({ series: [base + 2, base + 1], fill: `${color}33` });
  });
  if (plot.ownAxis !== undefined) axes.push({ scale: 'y2', side: 1, stroke: fg, grid: { show: false }, size: 56 });
  return {
    width, height: 180, series, bands, axes,
    legend: { show: false },
    cursor: { sync: { key: 'history' } },
    scales: { x: { time: true, range: () => [view.min, view.max] } },
  };
}

function emptyData(plot) { return [[], ...plot.sensors.flatMap(() => [[], [], []])]; }

function createPlots() {
  for (const plot of PLOTS) {
    const root = $(`#${plot.id} .plot`);
    plots.push({ ...plot, root, data: emptyData(plot), chart: new uPlot(plotOptions(plot, root.clientWidth), emptyData(plot), root) });
  }
}

// The history's points, then the readings that came since.
function historyData(history, plot) {
  const data = emptyData(plot);
  for (let i = 0; i < history.points; i++) data[0].push((history.start + i * history.step) / 1000);
  plot.sensors.forEach((sensor, k) => {
    const s = history.series.find(series => series.id === sensor);
    data[1 + 3 * k] = s.avg.slice();
    data[2 + 3 * k] = s.min.slice();
    data[3 + 3 * k] = s.max.slice();
  });
  return data;
}

function appendState(plot, state) {
  const x = state.time / 1000;
  const xs = plot.data[0];
  if (xs.length && x <= xs[xs.length - 1]) return;
  xs.push(x);
  plot.sensors.forEach((sensor, k) => {
    const value = readingOf(state, sensor).value;
    for (let j = 1; j <= 3; j++) plot.data[j + 3 * k].push(value);
  });
  while (xs.length && xs[0] < view.min - 1) plot.data.forEach(column => column.shift());
}

// The plot in words, with each line's colour: the text alternative for the drawing.
function summarise(plot) {
  const parts = plot.sensors.map((sensor, k) => {
    const reading = readingOf(view.state, sensor);
    if (!reading) return sensor;
    const { name, unit } = labelOf(reading);
    const avg = plot.data[1 + 3 * k].filter(v => v !== null);
    const mins = plot.data[2 + 3 * k].filter(v => v !== null);
    const maxs = plot.data[3 + 3 * k].filter(v => v !== null);
    if (!avg.length) return `${name}: ${T.noData}`;
    return `${name}: ${T.now} ${format(avg[avg.length - 1], reading)} ${unit}, ${T.min} ${format(Math.min(...mins), reading)}, ${T.max} ${format(Math.max(...maxs), reading)}`;
  });
  const list = $('.summary', plot.root.parentElement);
  if (list.children.length !== parts.length) {
    list.replaceChildren(...plot.sensors.map((sensor, k) => {
      const item = document.createElement('li');
      item.dataset.sensor = sensor;
      const swatch = document.createElement('span');
      swatch.className = 'swatch';
      swatch.style.borderTopStyle = SWATCH_BORDERS[k];
      item.append(swatch, document.createElement('span'));
      return item;
    }));
  }
  parts.forEach((text, k) => {
    list.children[k].firstChild.style.borderTopColor = colourOf(plot.sensors[k]);
    list.children[k].lastChild.textContent = text;
  });
  plot.root.setAttribute('aria-label', parts.join('; '));
}

function draw() {
  for (const plot of plots) {
    plot.chart.setData(plot.data);
    summarise(plot);
  }
}

function setView(latestMs) {
  view.max = latestMs / 1000;
  view.min = view.max - RANGE_SECONDS[view.range];
}

async function loadHistory() {
  const range = view.range;
  view.historyAsked = Date.now();
  try {
    const history = await getJson(`history.json?range=${range}&points=${POINTS}`);
    if (range !== view.range) return;
    view.history = history;
    if (!view.state) setView(history.start + RANGE_SECONDS[range] * 1000);
    for (const plot of plots) {
      plot.data = historyData(history, plot);
      if (view.state) appendState(plot, view.state);
    }
    for (const figure of document.querySelectorAll('figure')) figure.dataset.range = range;
    draw();
  } catch (error) {
    view.historyAsked = 0; // asked again at the next reading
  }
}

function chooseRange(range) {
  view.range = range;
  for (const button of document.querySelectorAll('[data-range]')) {
    button.setAttribute('aria-pressed', String(button.dataset.range === range));
  }
  if (view.state?.time) setView(view.state.time);
  loadHistory();
}

function onState(state) {
  if (state.time !== view.state?.time) view.timeSeen = performance.now();
  view.state = state;
  renderStatus(state);
  renderReadings(state);
  if (state.time === null) return;
  setView(state.time);
  const step = view.history ? view.history.step : 0;
  if (Date.now() - view.historyAsked >= Math.max(step, HISTORY_EVERY_MS)) {
    loadHistory();
  }
  for (const plot of plots) appendState(plot, state);
  draw();
}

async function poll() {
  try {
    onState(await getJson('state.json'));
    if (view.lost) {
      view.lost = false;
      loadHistory();
    }
  } catch (error) {
    view.lost = true;
  }
  renderFreshness();
  setTimeout(poll, REFRESH_MS);
}

function resize() {
  for (const plot of plots) plot.chart.setSize({ width: plot.root.clientWidth, height: 180 });
}

function rebuild() {
  for (const plot of plots) {
    plot.chart.destroy();
    plot.chart = new uPlot(plotOptions(plot, plot.root.clientWidth), plot.data, plot.root);
  }
  draw();
}

applyTexts();
poll(); // the readings' request goes out before the plots are built
createPlots();
let resizing = 0;
window.addEventListener('resize', () => { clearTimeout(resizing); resizing = setTimeout(resize, 100); });
matchMedia('(prefers-color-scheme: dark)').addEventListener('change', rebuild);
