-- An order's paid amount is what its payments in the cloud add up to.
--
-- When a counter role (cashier, staff, delivery) writes an order's paid
-- amount, balance or payment state (or creates an order), the cloud sets
-- them from the payments it holds for that order: the plain sum, which two
-- computers taking the rest at once may carry past the total. It corrects
-- rather than refuses, so an order's creation is never refused for its
-- figures (the program would drop it and the order would never arrive).
-- A payment that arrives after its order's figures raises them. Owners and
-- managers write the figures as before.

begin;

-- What the payments of an order of a business add up to.
create function public.order_payments_sum(p_order text, p_business text)
returns bigint
language sql stable
set search_path = ''
as $$
    select coalesce(sum(p.amount), 0)::bigint
    from public.payments p
    where p.order_id = p_order and p.business_id = p_business
$$;
revoke execute on function public.order_payments_sum(text, text) from public, anon;
grant execute on function public.order_payments_sum(text, text) to authenticated, service_role;

-- The payment state of `paid` out of `total`, as the program works it out.
create function public.payment_status_for(total bigint, paid bigint)
returns text
language sql immutable
set search_path = ''
as $$
    select case when total - paid <= 0 then 'paid' when paid < 1 then 'unpaid' else 'partial' end
$$;
revoke execute on function public.payment_status_for(bigint, bigint) from public, anon;
grant execute on function public.payment_status_for(bigint, bigint) to authenticated, service_role;

-- 0008's guard with the correction before its check: a counter role's
-- figures, when it sets them, become the payments'. Figures that are the
-- payments' already stand as sent (a repeat of a free order stays
-- "unpaid").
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

-- A payment taken after its order's figures were sent (it failed once, or
-- reached the cloud later) raises them to the payments; they are never
-- lowered here. Any member's payment, since it only brings the order up to
-- what was paid. The order of the payment's own business only.
create function public.raise_order_to_payments()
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

create trigger raise_order_to_payments after insert on public.payments
    for each row execute function public.raise_order_to_payments();

commit;
