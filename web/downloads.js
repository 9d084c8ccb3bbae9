// The downloads: the report's JSON (of the exact answer, or of the simulation once done), the SVG
// chart and the CSV, each what lotteryStudy writes for the same settings, and that command.
import { $, setDownload } from './dom.js';
import { state, termFields, words } from './state.js';

// Offers the report's JSON and, after a simulation, its SVG chart; the CSV is made when asked for.
// Returns the chart's address, for the page to show it.
export function offerReport(reportJson, svg) {
    setDownload('json', reportJson, 'application/json');
    const svgUrl = setDownload('svg', svg || null, 'image/svg+xml');
    setDownload('csv', null);
    $('download-csv').hidden = true;
    return { svg: svgUrl };
}

export function commandLine() {
    const { settings, simulation } = state;
    const parts = ['lotteryStudy'];
    if (settings.game === 'custom') parts.push('--game', 'game.toml');
    else if (settings.game !== 'builtin') parts.push('--game', settings.game);
    parts.push('--tickets', String(simulation ? simulation.tickets : settings.tickets));
    if (settings.draws !== 1) parts.push('--draws', String(settings.draws));
    for (const { option, key } of termFields)
        if (settings.terms[key]) parts.push(`--${option}`, settings.terms[key]);
    if (simulation) {
        const runs = String(simulation.report.simulation.runs);
        parts.push('--runs', runs, '--seed', simulation.seed);
        parts.push('--json', 'report.json', '--svg', 'roi.svg', '--csv', 'runs.csv');
    } else {
        parts.push('--runs', '0', '--json', 'report.json');
    }
    return parts.join(' ');
}

export function showDownloads() {
    const t = words();
    const { simulation } = state;
    const more = simulation ? '' : ` ${t.noSimulationYet}`;
    $('downloads-words').textContent = `${t.downloadsWords}${more}`;
    $('command-line').textContent = state.answer ? t.commandLine(commandLine()) : '';
    const completed = simulation ? simulation.report.simulation.completed : 0;
    $('make-csv').disabled = completed === 0 || state.makingCsv;
}

// The CSV of the simulation, made again from its seed: runs are a function of (seed, run).
export async function makeCsv() {
    const { simulation, study } = state;
    if (!simulation || state.makingCsv) return;
    const runs = simulation.report.simulation.completed;
    state.makingCsv = true;
    showDownloads();
    const done = () => {
        state.makingCsv = false;
        $('csv-status').textContent = '';
        showDownloads();
    };
    const message = { type: 'csv', tickets: simulation.tickets, runs, seed: simulation.seed };
    const value = await study.request('csv', message, {
        progress: (p) => {
            $('csv-status').textContent = words().csvProgress(p.done, p.total);
        },
        abandoned: done,
    });
    if (value === null) return;
    done();
    if (value.error || !value.blob) return;
    setDownload('csv', value.blob, 'text/csv');
    $('download-csv').hidden = false;
    $('download-csv').focus();
}
