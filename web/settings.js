// The settings' form: the game picker (the shipped games, or a game file pasted in), the tickets
// in each draw and the draws, checked as they are typed, and the panel of how prizes are paid.
import { $, setError } from './dom.js';
import { limits, state, termFields, whole, words } from './state.js';

// The tickets in each draw and the draws, or null (with the message beside the fields). A budget
// buys the tickets, and years make the draws: the engine reads them with the game (null here,
// and the fields they replace are not read).
export function validateTickets() {
    const t = words();
    const own = $('entry').value !== 'quick_picks';
    // An entry of the player's own plays its lines: no tickets to count, no budget to buy them.
    $('budget').disabled = own;
    const budget = own ? '' : $('budget').value.trim();
    const years = $('years').value.trim();
    $('tickets').disabled = budget !== '' || own;
    $('draws').disabled = years !== '';
    const tickets = budget || own ? null : whole($('tickets').value, 1, limits.tickets);
    const draws = years ? null : whole($('draws').value, 1, limits.tickets);
    let message = '';
    if (!budget && !own && tickets === null) message = t.badTickets;
    else if (!years && draws === null) message = t.badDraws;
    else if (tickets !== null && draws !== null && tickets * draws > limits.tickets)
        message = t.tooManyTickets(tickets * draws);
    setError('tickets-error', message);
    const ticketsWrong =
        !budget &&
        !own &&
        (tickets === null || (draws !== null && tickets * draws > limits.tickets));
    $('tickets').setAttribute('aria-invalid', ticketsWrong ? 'true' : 'false');
    $('draws').setAttribute('aria-invalid', !years && draws === null ? 'true' : 'false');
    return message ? null : { tickets, draws, budget, years };
}

// What the player plays, as the engine's request names it: a system of K numbers (and K2 of the
// second drum), lines typed or pasted, and a syndicate's members; the empty fields left out.
export function readEntry() {
    const kind = $('entry').value;
    const entry = {};
    const take = (key, id) => {
        const text = $(id).value.trim();
        if (text) entry[key] = text;
    };
    if (kind === 'system') {
        take('system', 'system');
        if (!$('system-second-field').hidden) take('system_second', 'system-second');
        // A system chosen but not sized is a mistake the engine words.
        if (!entry.system) entry.system = '0';
    }
    if (kind === 'lines') entry.lines = $('lines').value.trim() || ' ';
    take('share', 'share');
    return entry;
}

// Shows the fields of the entry chosen: a system's sizes (the second drum's when the game has
// one), or the lines.
export function showEntryFields() {
    const kind = $('entry').value;
    $('system-fields').hidden = kind !== 'system';
    $('lines-field').hidden = kind !== 'lines';
    $('system-second-field').hidden = !(state.game && state.game.second_pick > 0);
}

export function writeEntry(entry) {
    $('entry').value = entry.system ? 'system' : entry.lines ? 'lines' : 'quick_picks';
    $('system').value = entry.system || '';
    $('system-second').value = entry.system_second || '';
    $('lines').value = entry.lines || '';
    $('share').value = entry.share || '';
    showEntryFields();
}

// The panel's terms as the engine's request names them, the empty fields left out.
// A box to tick stands as 'yes' when ticked (and allowed), else not at all.
export function readTerms() {
    const terms = {};
    for (const { option, key } of termFields) {
        const field = $(`term-${option}`);
        const text =
            field.type === 'checkbox'
                ? field.checked && !field.disabled
                    ? 'yes'
                    : ''
                : field.value.trim();
        if (text) terms[key] = text;
    }
    return terms;
}

export function writeTerms(terms) {
    for (const { option, key } of termFields) {
        const field = $(`term-${option}`);
        if (field.type === 'checkbox') field.checked = terms[key] === 'yes';
        else field.value = terms[key] || '';
    }
    if (Object.keys(terms).some((key) => key !== 'cycle')) $('terms-panel').open = true;
}

// A shipped game's title and the rest of its description, in the page's language.
export function gameTitle(entry) {
    const title = entry.description.split(':')[0];
    return words().gameTitle(entry.name, title);
}

export function fillGamePicker() {
    const picker = $('game');
    const selected = picker.value || state.settings.game;
    picker.textContent = '';
    for (const entry of state.games) {
        const option = document.createElement('option');
        option.value = entry.name;
        option.textContent = gameTitle(entry);
        picker.append(option);
    }
    const custom = document.createElement('option');
    custom.value = 'custom';
    custom.textContent = words().customGame;
    picker.append(custom);
    picker.value = selected;
    showGameDescription();
}

// The game's description, and whether it can be played every draw along its jackpot's cycle: a
// shipped game says so, a game file is tried.
export function showGameDescription() {
    const entry = state.games.find((game) => game.name === $('game').value);
    const details = entry ? entry.description.split(': ').slice(1).join(': ') : '';
    $('game-description').textContent = details ? words().gameDetails(details) : '';
    $('term-cycle').disabled = entry !== undefined && !entry.cycle;
}

// Shows what was refused, the game file or one of the settings, with the engine's line, beside
// the field it is about (engine/study_setup.h names them).
export function showGameError(error, field = null) {
    const t = words();
    const term = termFields.find(({ key }) => key === field);
    const ofTickets = ['tickets', 'draws', 'budget', 'years'].includes(field);
    const ofEntry = ['system', 'system_second', 'line', 'lines', 'share'].includes(field);
    setError('entry-error', ofEntry ? `${t.termName[field]}: ${error}` : '');
    for (const [key, id] of [
        ['system', 'system'],
        ['system_second', 'system-second'],
        ['lines', 'lines'],
        ['share', 'share'],
    ])
        $(id).setAttribute('aria-invalid', field === key ? 'true' : 'false');
    const gameError = error && !term && !ofTickets && !ofEntry ? `${t.badGame} ${error}` : '';
    setError('game-error', gameError);
    setError('terms-error', term ? `${t.badTerms} ${t.termName[field]}: ${error}` : '');
    if (ofTickets) setError('tickets-error', `${t.termName[field]}: ${error}`);
    $('game-text').setAttribute('aria-invalid', gameError ? 'true' : 'false');
    for (const { option, key } of termFields)
        $(`term-${option}`).setAttribute('aria-invalid', key === field ? 'true' : 'false');
    for (const id of ['draws', 'budget', 'years'])
        if (field === id) $(id).setAttribute('aria-invalid', 'true');
    if (term && field !== 'cycle') $('terms-panel').open = true;
}
