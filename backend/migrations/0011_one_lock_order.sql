-- One order for the locks on an order's figures: its lock first, then its
-- row.
--
-- 0010 had the payment trigger hold the row and then the lock. A payment
-- that came while its order's creation was still open found no row, so it
-- took the lock first, waited there for the creation and held the row only
-- after; a second payment or a re-sent creation holding the row by then
-- waited for its lock: a deadlock. Here every writer that takes the lock
-- takes it before the row:
--
--   a payment          the lock, then the row when it is there, then the sum
--   a counter role's   the lock, then (an upsert over a row the cloud has)
--     creation         the row, on the conflict
--   any update         the row alone, taking no lock: a counter role's
--                      figure change sums under its row, and a payment that
--                      follows raises the figures to the sum
--
-- The lock is taken in the two trigger functions themselves, so no function
-- the REST interface exposes takes it: 0010's lock_order_figures let any
-- account hold any business's order. And the sum reads the order's own
-- payments through an index, not every payment of the business.

begin;

-- 0010's raise, its lock before its row. Each is a statement of its own, and
-- the function is volatile, so the sum sees what committed while it waited
-- (a creation it waited for, a payment before it).
create or replace function public.raise_order_to_payments()
returns trigger
language plpgsql
security definer
set search_path = ''
as $$
declare
    paid bigint;
begin
    if new.order_id is null then
        return null;
    end if;
    perform pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtext(new.business_id), pg_catalog.hashtext(new.order_id));
    perform 1 from public.orders o
     where o.id = new.order_id and o.business_id = new.business_id
       for update;
    paid := public.order_payments_sum(new.order_id, new.business_id);
    update public.orders o
       set amount_paid = paid,
           balance = greatest(0, o.total_amount - paid),
           payment_status = public.payment_status_for(o.total_amount, paid)
     where o.id = new.order_id
       and o.business_id = new.business_id
       and coalesce(o.amount_paid, 0) < paid;
    return null;
end
$$;
revoke execute on function public.raise_order_to_payments() from public, anon, authenticated;

-- 0010's guard: a counter role's creation takes the order's lock and holds
-- no row before it (an insert over a row there meets it after the lock).
-- It runs as the caller, who may take an advisory lock as any role may.
create or replace function public.guard_counter_sales()
returns trigger
language plpgsql
set search_path = ''
as $$
declare
    paid bigint;
    correct boolean;
begin
    if current_user not in ('authenticated', 'anon') then
        return case when tg_op = 'DELETE' then old else new end;
    end if;
    if tg_table_name = 'orders' and tg_op <> 'DELETE' then
        if tg_op = 'INSERT' then
            correct := not public.sets_up_business(new.business_id, 'administrators');
        else
            correct := not (public.sets_up_business(old.business_id, 'administrators')
                            and public.sets_up_business(new.business_id, 'administrators'))
                       and (new.amount_paid, new.balance, new.payment_status)
                           is distinct from (old.amount_paid, old.balance, old.payment_status);
        end if;
        if correct then
            if tg_op = 'INSERT' then
                -- An update holds its row before this runs and takes no
                -- lock: only an insert, which holds no row yet, waits here.
                perform pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtext(new.business_id),
                                                         pg_catalog.hashtext(new.id));
            end if;
            paid := public.order_payments_sum(new.id, new.business_id);
            if new.amount_paid is distinct from paid or not public.order_figures_agree(to_jsonb(new)) then
                new.amount_paid := paid;
                new.balance := greatest(0, new.total_amount - paid);
                new.payment_status := public.payment_status_for(new.total_amount, paid);
            end if;
        end if;
    end if;
    if tg_op = 'DELETE' then
        if public.sets_up_business(old.business_id, 'administrators')
           or public.counter_may_write(tg_table_name, to_jsonb(old), null) then
            return old;
        end if;
    elsif tg_op = 'INSERT' then
        if public.sets_up_business(new.business_id, 'administrators')
           or public.counter_may_write(tg_table_name, null, to_jsonb(new)) then
            return new;
        end if;
    else
        if (public.sets_up_business(old.business_id, 'administrators')
            and public.sets_up_business(new.business_id, 'administrators'))
           or public.counter_may_write(tg_table_name, to_jsonb(old), to_jsonb(new)) then
            return new;
        end if;
    end if;
    raise exception 'Your role cannot change % here', tg_table_name using errcode = '42501';
end
$$;

drop function public.lock_order_figures(text, text);

-- What order_payments_sum reads.
create index payments_business_order_idx on public.payments (business_id, order_id);

commit;
