// "One run of the simulator": run 0 of the study's streams for a seed, 6000 tickets, reported as
// the console program reports it.
import { $, setError } from './dom.js';
import { limits, seedOf, state, words } from './state.js';

export async function playOneRun() {
    const seed = seedOf($('run-seed').value);
    setError('run-error', seed === null ? words().badSeed : '');
    if (seed === null) return;
    const message = { type: 'run', seed, tickets: limits.simulatorTickets };
    const value = await state.study.request('run', message);
    if (value === null) return;
    if (value.error) {
        setError('run-error', value.error);
        return;
    }
    state.run = value;
    showRun();
}

export function showRun() {
    const { run } = state;
    if (!run) return;
    const t = words();
    const join = (numbers) => (numbers && numbers.length ? numbers.join(' ') : '');
    const draw = t.drawLine(join(run.draw.winning), join(run.draw.special), join(run.draw.second));
    $('run-output').textContent = [t.runOf(run.seed), draw, '', ...run.lines].join('\n');
}
