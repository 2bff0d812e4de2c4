-- What the counter roles (cashier, staff, delivery) may do with the sales.
--
-- They ring up orders with their lines, add-ons and first payment (a repeat
-- order too), move an order along the workflow, record payments and keep
-- the customers, whom they may also mark deleted. Cancelling or deleting an
-- order, changing what was sold or paid and removing a row for good are the
-- owners' and managers' (0006 leaves these tables to every member). The
-- program offers a counter role nothing more, so these rules stop only a
-- token used outside it. A creation is an insert that ignores a row the
-- cloud has already: it meets the insert's rule even then.

begin;

-- Whether an order's paid amount, balance and payment state agree with its
-- total as the program works them out: the balance is what remains, never
-- below zero; "paid" once nothing remains, "unpaid" while nothing is paid,
-- "partial" in between. A repeat of an order of no charge starts "unpaid".
create function public.order_figures_agree(o jsonb)
returns boolean
language plpgsql immutable
set search_path = ''
as $$
declare
    total numeric := (o->>'total_amount')::numeric;
    paid numeric := (o->>'amount_paid')::numeric;
    balance numeric := (o->>'balance')::numeric;
    state text := o->>'payment_status';
begin
    if total is null or paid is null or balance is null or state is null or paid < 0 then
        return false;
    end if;
    return balance = greatest(0, total - paid)
       and (state = case when total - paid <= 0 then 'paid' when paid < 1 then 'unpaid' else 'partial' end
            or (state = 'unpaid' and paid = 0));
end
$$;
revoke execute on function public.order_figures_agree(jsonb) from public, anon;
grant execute on function public.order_figures_agree(jsonb) to authenticated, service_role;

-- Whether a counter role may write `n` over `o` (null: an insert; `n` null:
-- a delete) in one of the sales tables. Rows as JSON, so one rule reads
-- every table.
create function public.counter_may_write(p_table text, o jsonb, n jsonb)
returns boolean
language plpgsql immutable
set search_path = ''
as $$
declare
    -- What the workflow and a recorded payment change on an order.
    order_free constant text[] := array['sync_status', 'status', 'updated_at', 'release_date',
                                        'amount_paid', 'balance', 'payment_status'];
    money constant text[] := array['price_per_kg', 'subtotal', 'price', 'unit_price', 'total_price'];
    m text;
begin
    if n is null then
        return false;
    end if;
    if p_table = 'customers' then
        return true;
    end if;
    if p_table = 'orders' then
        if o is null then
            return coalesce(n->>'status', '') <> 'cancelled'
               and not coalesce((n->>'is_deleted')::boolean, false)
               and coalesce((n->>'total_amount')::numeric >= 0, false)
               and coalesce((n->>'delivery_fee')::numeric, 0) >= 0
               and public.order_figures_agree(n);
        end if;
        if (n - order_free) <> (o - order_free) then
            return false;
        end if;
        -- Never into or out of "cancelled".
        if n->'status' is distinct from o->'status'
           and (coalesce(n->>'status', '') = 'cancelled' or coalesce(o->>'status', '') = 'cancelled') then
            return false;
        end if;
        -- The release date is stamped by the first completion only.
        if n->'release_date' is distinct from o->'release_date'
           and not (o->>'release_date' is null and n->>'status' = 'completed') then
            return false;
        end if;
        if (n->'amount_paid', n->'balance', n->'payment_status')
           is distinct from (o->'amount_paid', o->'balance', o->'payment_status') then
            return public.order_figures_agree(n);
        end if;
        return true;
    end if;
    -- Lines, add-ons and payments are added, never changed; sending one
    -- again unchanged is no change. The sync status means nothing here.
    if o is not null then
        return (n - 'sync_status') = (o - 'sync_status');
    end if;
    if p_table = 'payments' then
        return coalesce((n->>'amount')::numeric >= 1, false);
    end if;
    -- A free service or add-on costs nothing; nothing costs less.
    foreach m in array money loop
        if (n->>m)::numeric < 0 then
            return false;
        end if;
    end loop;
    return true;
end
$$;
revoke execute on function public.counter_may_write(text, jsonb, jsonb) from public, anon;
grant execute on function public.counter_may_write(text, jsonb, jsonb) to authenticated, service_role;

create function public.guard_counter_sales()
returns trigger
language plpgsql
set search_path = ''
as $$
begin
    if current_user not in ('authenticated', 'anon') then
        return case when tg_op = 'DELETE' then old else new end;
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

do $$
declare
    t text;
begin
    foreach t in array array['orders', 'order_items', 'order_services', 'order_add_ons', 'payments', 'customers'] loop
        execute format('create trigger guard_counter_sales before insert or update or delete on public.%I '
                       'for each row execute function public.guard_counter_sales()', t);
    end loop;
end
$$;

commit;
